import { useMemo, useState, type MouseEvent } from "react";
import { createPortal } from "react-dom";
import { openUrl } from "../../bridge/opener";
import { useT } from "../../shell/launcher-context";
import { descriptionPurifier, renderDescription, type Purify } from "../../state/mods/description/purify";
import type { ProjectDetail } from "../../state/mods/records";
import { isWebAddress } from "../../state/web-address";

let purifier: Purify | null = null;
const purify: Purify = (html) => (purifier ??= descriptionPurifier(window))(html);

// The window ignores requests for new windows, so links open with the system's opener, and only
// web addresses do.
export function openOutside(e: MouseEvent<HTMLElement>): void {
  if (e.type === "auxclick" && e.button !== 1) return;
  const link = (e.target as Element).closest?.("a");
  if (!link || !e.currentTarget.contains(link)) return;
  e.preventDefault();
  const href = link.getAttribute("href") ?? "";
  if (isWebAddress(href)) void openUrl(href.trim()).catch(() => {});
}

export function Description({ project }: { project: ProjectDetail }) {
  const html = useMemo(() => (project.body.trim() ? renderDescription(project.body, project.bodyFormat, purify) : null), [project.body, project.bodyFormat]);
  if (html === null) return <div className="ui-meta">—</div>;
  return <div className="mods-description" data-testid="mods-description" onClick={openOutside} onAuxClick={openOutside} dangerouslySetInnerHTML={{ __html: html }} />;
}

export function Gallery({ images }: { images: ProjectDetail["gallery"] }) {
  const t = useT();
  const [shown, setShown] = useState<string | null>(null);
  if (images.length === 0) return null;
  return (
    <div className="flex flex-col gap-2" data-testid="mods-gallery">
      <div className="ui-section">{t("mods.detail.gallery")}</div>
      <div className="flex gap-2 overflow-x-auto pb-1">
        {images.map((image) => (
          <button key={image.url} type="button" title={image.title} className="shrink-0 overflow-hidden rounded-xl border border-white/10 hover:border-white/30" onClick={() => setShown(image.url)} data-testid="mods-gallery-thumb">
            <img src={image.url} alt={image.title} loading="lazy" className="h-28 w-auto max-w-none object-cover" />
          </button>
        ))}
      </div>
      {shown &&
        createPortal(
          <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/85 p-6" data-no-drag data-testid="mods-gallery-full" onClick={() => setShown(null)}>
            <img src={shown} alt="" className="max-h-full max-w-full rounded-xl object-contain" />
          </div>,
          document.body,
        )}
    </div>
  );
}
