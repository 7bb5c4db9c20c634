import { useEffect, useRef } from "react";
import { localeTag } from "../i18n";
import { useLauncher, useT } from "../shell/launcher-context";
import { centreRows, iconFor, unseenBadge, unseenCount } from "../state/notifications";
import { useStore } from "../state/react";
import { modalOpen } from "./modal-focus";

const KIND_LABEL: Record<string, [string, string]> = {
  success: ["app.sessionNotifications.kindSuccess", "text-emerald-300"],
  error: ["app.sessionNotifications.kindError", "text-red-300"],
  warning: ["app.sessionNotifications.kindWarning", "text-amber-300"],
  info: ["app.sessionNotifications.kindInfo", "text-sky-300"],
};

export function NotificationBell() {
  const launcher = useLauncher();
  const t = useT();
  const { centre, centreOpen } = useStore(launcher.notifications.state);
  const language = useStore(launcher.settings.state).language;
  const panel = useRef<HTMLDivElement>(null);
  // A press outside, Escape or another tab closes it (a tab chosen by keyboard presses nothing).
  useEffect(() => {
    if (!centreOpen) return;
    const close = () => launcher.notifications.setCentreOpen(false);
    const onDown = (e: PointerEvent) => {
      if (!panel.current?.contains(e.target as Node)) close();
    };
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && !e.defaultPrevented && !modalOpen() && close();
    const tab = launcher.shell.get().tab;
    const offTab = launcher.shell.subscribe(() => launcher.shell.get().tab !== tab && close());
    window.addEventListener("pointerdown", onDown);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onDown);
      window.removeEventListener("keydown", onKey);
      offTab();
    };
  }, [centreOpen, launcher]);
  const unseen = unseenCount(centre);
  const time = (at: number) => {
    try {
      return new Date(at).toLocaleTimeString(language === "ru" ? localeTag("ru") : language, { hour: "2-digit", minute: "2-digit" });
    } catch {
      return "";
    }
  };
  return (
    <div className="relative" ref={panel} data-no-drag>
      <button
        className="title-icon-button relative"
        data-testid="notification-bell"
        title={t("app.sessionNotifications.title")}
        aria-label={t("app.sessionNotifications.title")}
        onClick={() => {
          launcher.shell.update({ accountMenuOpen: false });
          launcher.notifications.setCentreOpen(!centreOpen);
        }}
      >
        <img src="/launcher-assets/notiflication.png" alt="" className="h-4 w-4" />
        {unseen > 0 && (
          <span className="absolute -right-1 -top-1 min-w-4 rounded-full bg-red-500 px-1 text-center text-[10px] font-bold leading-4" data-testid="bell-badge">
            {unseenBadge(unseen)}
          </span>
        )}
      </button>
      {centreOpen && (
        <div className="glass-popover absolute right-0 top-9 z-50 w-[min(320px,90vw)] p-3" data-testid="notification-centre">
          <div className="mb-2 flex items-center justify-between">
            <span className="ui-section">{t("app.sessionNotifications.heading")}</span>
            {centre.length > 0 && (
              <button className="text-xs text-white/60 hover:text-white" onClick={() => launcher.notifications.clearCentre()}>
                {t("app.sessionNotifications.clear")}
              </button>
            )}
          </div>
          {centre.length === 0 ? (
            <div className="ui-meta py-4 text-center">{t("app.sessionNotifications.empty")}</div>
          ) : (
            <div className="flex max-h-[min(320px,50vh)] flex-col gap-1.5 overflow-y-auto">
              {centreRows(centre).map(({ item, groupCount, unread }) => {
                const [labelKey, colour] = KIND_LABEL[item.kind ?? ""] ?? ["app.sessionNotifications.kindSystem", "text-white/70"];
                return (
                  <div key={item.id} className="glass-inset flex gap-2 p-2">
                    <img src={iconFor(item)} alt="" className="mt-0.5 h-4 w-4 shrink-0" />
                    <div className="min-w-0 flex-1">
                      <div className="flex items-center gap-2 text-[11px]">
                        <span className={`font-semibold ${colour}`}>{t(labelKey)}</span>
                        <span className="text-white/40">{time(item.at)}</span>
                        {groupCount > 1 && (
                          <span className="rounded-full bg-white/10 px-1.5" title={t("app.sessionNotifications.groupHint", { count: groupCount })}>
                            {t("app.sessionNotifications.groupBadge", { count: groupCount })}
                          </span>
                        )}
                      </div>
                      <div className="whitespace-pre-line break-words text-xs text-white/85">{item.message}</div>
                    </div>
                    {unread && <span className="mt-1 h-2 w-2 shrink-0 rounded-full bg-sky-400" />}
                  </div>
                );
              })}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
