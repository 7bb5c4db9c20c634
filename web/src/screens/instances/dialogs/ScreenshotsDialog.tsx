// The screenshots gallery: tiles that fetch their thumbnails as they scroll into view, and the
// selected shot's preview with its actions.
import { useEffect, useRef } from "react";
import { FolderOpen, RefreshCw } from "lucide-react";
import { formatSize } from "../../../i18n";
import { dateTime } from "./date-time";
import { useStore } from "../../../state/react";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { Button } from "../../../widgets/Button";
import { Modal } from "../../../widgets/Modal";

function Tile({ name, uri, selected, root, onSelect, onVisible }: { name: string; uri?: string; selected: boolean; root: HTMLElement | null; onSelect(): void; onVisible(): void }) {
  const ref = useRef<HTMLButtonElement>(null);
  const visible = useRef(onVisible);
  visible.current = onVisible;
  useEffect(() => {
    const el = ref.current;
    if (!el || !root) return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && visible.current(), { root, rootMargin: "120px", threshold: 0.01 });
    observer.observe(el);
    return () => observer.disconnect();
  }, [root]);
  return (
    <button ref={ref} type="button" onClick={onSelect} data-testid="screenshot-tile" data-name={name} className={`flex flex-col gap-1 rounded-xl p-1 text-left ${selected ? "ring-2 ring-white/70 bg-white/5" : "hover:bg-white/5"}`}>
      <div className="flex aspect-video w-full items-center justify-center overflow-hidden rounded-lg bg-black/30 text-white/40">{uri ? <img src={uri} alt="" className="h-full w-full object-cover" /> : "…"}</div>
      <div className="truncate text-[11px] text-white/70" title={name} data-tip-overflow>{name}</div>
    </button>
  );
}

export function ScreenshotsDialog({ profileId, onClose }: { profileId: string; onClose(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const shots = launcher.instanceDialogs.screenshots;
  const s = useStore(shots.state);
  const { language } = useStore(launcher.settings.state);
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    shots.open(profileId);
    return () => shots.close();
  }, [shots, profileId]);
  const close = () => {
    shots.close();
    onClose();
  };
  const current = s.list.find((x) => x.name === s.selected);
  return (
    <Modal
      open
      title={t("modpacks.screenshots.title")}
      subtitle={t("modpacks.screenshots.subtitle")}
      onClose={close}
      closeLabel={t("modpacks.screenshots.close")}
      widthClass="w-[min(96vw,68rem)]"
    >
      <div className="flex flex-col gap-3" data-testid="screenshots-dialog">
        <div className="flex gap-2">
          <Button size="sm" disabled={s.loading} onClick={() => void shots.reload()} data-testid="screenshots-refresh">
            <RefreshCw className={`h-3.5 w-3.5 ${s.loading ? "animate-spin" : ""}`} />
            {t("modpacks.screenshots.refresh")}
          </Button>
          <Button size="sm" onClick={() => void shots.openFolder()}>
            <FolderOpen className="h-3.5 w-3.5" />
            {t("modpacks.screenshots.openFolder")}
          </Button>
        </div>
        <div className="grid h-[26rem] grid-cols-[minmax(0,1fr)_minmax(0,1.4fr)] gap-4">
          <section className="flex min-h-0 flex-col gap-2">
            <div className="text-sm font-semibold">
              {t("modpacks.screenshots.listTitle")} <span className="text-white/45">({s.list.length})</span>
            </div>
            <div ref={list} className="glass-inset min-h-0 flex-1 overflow-y-auto p-2" data-testid="screenshots-list">
              {s.loading && s.list.length === 0 ? (
                <div className="p-2 text-sm text-white/50">{t("modpacks.screenshots.loading")}</div>
              ) : s.list.length === 0 ? (
                <div className="p-2 text-sm text-white/55">{t("modpacks.screenshots.empty")}</div>
              ) : (
                <div className="grid grid-cols-2 gap-2">
                  {s.list.map((shot) => (
                    <Tile key={shot.name} name={shot.name} uri={s.thumbs.get(shot.name)} selected={shot.name === s.selected} root={list.current} onSelect={() => shots.select(shot.name)} onVisible={() => shots.want(shot.name)} />
                  ))}
                </div>
              )}
            </div>
          </section>
          <section className="flex min-h-0 flex-col gap-2" data-testid="screenshot-detail">
            {current ? (
              <>
                <div className="flex items-start justify-between gap-2">
                  <div className="min-w-0">
                    <div className="truncate text-sm font-semibold" title={current.name} data-tip-overflow>{current.name}</div>
                    <div className="text-xs text-white/50">
                      {dateTime(language, current.modified_at)} · {formatSize(language, current.size_bytes, "bytes")}
                    </div>
                  </div>
                  <div className="flex shrink-0 gap-2">
                    <Button size="sm" onClick={() => void shots.openShot(current.name)}>
                      {t("modpacks.screenshots.open")}
                    </Button>
                    <Button size="sm" variant="danger" onClick={() => void shots.remove(current.name)} data-testid="screenshot-delete">
                      {t("modpacks.screenshots.delete")}
                    </Button>
                  </div>
                </div>
                <div className="glass-inset flex min-h-0 flex-1 items-center justify-center overflow-hidden p-2">
                  {s.preview?.loading ? (
                    <span className="text-sm text-white/50">{t("modpacks.screenshots.loading")}</span>
                  ) : s.preview?.uri ? (
                    <img src={s.preview.uri} alt={current.name} className="h-full w-full rounded-lg object-contain" data-testid="screenshot-preview" />
                  ) : (
                    <span className="text-sm text-white/50">{t("modpacks.screenshots.previewFailed")}</span>
                  )}
                </div>
              </>
            ) : (
              <div className="glass-inset flex flex-1 items-center justify-center text-sm text-white/50">{t("modpacks.screenshots.selectHint")}</div>
            )}
          </section>
        </div>
      </div>
    </Modal>
  );
}
