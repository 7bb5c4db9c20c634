import { createPortal } from "react-dom";
import { useRef } from "react";
import { X } from "lucide-react";
import { useStore } from "../state/react";
import { isUpdateBusy } from "../state/updates/updates";
import { Button } from "../widgets/Button";
import { FeedImage } from "../widgets/FeedImage";
import { useModalFocus } from "../widgets/modal-focus";
import { useLauncher, useT } from "./launcher-context";
import { isWebAddress } from "../state/web-address";

// The update popup over a dimmed window: the feed's artwork with its title, and the buttons to
// read the changes and to update.
export function UpdatePopup() {
  const launcher = useLauncher();
  const t = useT();
  const { popup, version, status } = useStore(launcher.updates.state);
  const close = () => launcher.updates.closePopup();
  const panel = useRef<HTMLDivElement>(null);
  useModalFocus(panel, !!popup, close);
  if (!popup) return null;
  const busy = isUpdateBusy(status);
  const title = popup.title?.trim() || (version ? t("settings.updates.released", { version }) : t("settings.updates.popup.defaultTitle"));
  const subtitle = popup.subtitle?.trim();
  const link = isWebAddress(popup.link) ? popup.link : null;
  const openLink = () => {
    if (link) launcher.deps.page.openUrl(link).catch((error) => launcher.deps.log("Failed to open changelog link:", error));
  };
  return createPortal(
    <div className="glass-overlay fixed inset-0 z-50 flex items-center justify-center p-6" data-no-drag onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div ref={panel} role="dialog" aria-modal="true" aria-label={title} tabIndex={-1} className="glass-modal w-full max-w-[720px] overflow-hidden outline-none" data-testid="update-popup">
        <div className="relative min-h-[220px] overflow-hidden min-[900px]:h-[300px]" style={{ background: "linear-gradient(135deg, var(--accent-color), #05060a 70%)" }}>
          <FeedImage src={launcher.feed.imageUrl(popup.imageUrl)} alt="" className="absolute inset-0 h-full w-full object-cover" testId="update-popup-image" />
          <div className="absolute inset-0 bg-gradient-to-t from-black/90 via-black/45 to-black/10" />
          <button aria-label={t("common.close")} title={t("common.close")} data-testid="update-popup-close" className="focus-ring absolute right-3 top-3 rounded-lg bg-black/40 p-1.5 text-white/80 hover:bg-black/60 hover:text-white" onClick={close}>
            <X className="h-4 w-4" />
          </button>
          <div className="absolute inset-x-0 bottom-0 flex flex-col gap-1 p-6">
            {version && (
              <span className="w-fit rounded-full bg-white/15 px-2.5 py-0.5 text-[11px] font-semibold uppercase tracking-wider text-white/85" data-testid="update-popup-version">
                {t("settings.updates.popup.versionLabel", { version })}
              </span>
            )}
            <h2 className="text-2xl font-bold text-white drop-shadow" data-testid="update-popup-title">
              {title}
            </h2>
            {subtitle && <p className="text-sm text-white/80">{subtitle}</p>}
          </div>
        </div>
        <div className="flex justify-end gap-2 px-5 py-4">
          {link && (
            <Button variant="secondary" disabled={busy} onClick={openLink} data-testid="update-popup-changes">
              {t("settings.updates.popup.viewChanges")}
            </Button>
          )}
          <Button variant="primary" disabled={busy} onClick={() => void launcher.updates.downloadAndInstall()} data-testid="update-popup-update" data-autofocus>
            {busy ? t("settings.updates.popup.updating") : t("settings.updates.popup.update")}
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
