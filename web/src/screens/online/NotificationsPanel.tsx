// The platform notifications, newest first as the server orders them, with marking read.
import { CheckCheck, RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { notificationText } from "../../api/notification-text";
import { localeTag } from "../../i18n";
import { useLauncher, useT } from "../../shell/launcher-context";
import type { NotificationKind } from "../../state/notifications";
import { NotificationsPanelStore, unreadCount } from "../../state/online/notifications-panel";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";

export interface NotificationsPanelProps {
  showNotification(kind: NotificationKind, message: string): void;
  language: string;
}

function dateTime(text: string | null | undefined, language: string): string {
  const at = text ? Date.parse(text) : Number.NaN;
  return Number.isFinite(at) ? new Date(at).toLocaleString(localeTag(language), { dateStyle: "short", timeStyle: "short" }) : "";
}

export function NotificationsPanel({ showNotification, language }: NotificationsPanelProps) {
  const launcher = useLauncher();
  const t = useT();
  const [store] = useState(() => new NotificationsPanelStore(launcher.online, launcher.deps, (message) => showNotification("error", message)));
  useEffect(() => store.mount(), [store]);
  const s = useStore(store.state);
  const signedIn = s.auth === "signed-in";
  const unread = unreadCount(s.items);
  return (
    <section className="flex flex-col gap-3" data-testid="notifications-panel">
      <div className="flex items-center gap-2">
        <div className="min-w-0 flex-1">
          <h2 className="ui-section">{t("notifications.title")}</h2>
          {signedIn && <div className="text-xs text-white/55">{t("notifications.unread", { count: unread })}</div>}
        </div>
        <Button size="sm" variant="ghost" disabled={!signedIn || s.loading} onClick={() => void store.reload()}>
          <RefreshCw className={`h-3.5 w-3.5 ${s.loading ? "animate-spin" : ""}`} />
          {t("notifications.refresh")}
        </Button>
        <Button size="sm" disabled={!signedIn || s.busy || unread === 0} onClick={() => void store.markAllRead()} data-testid="notifications-read-all">
          <CheckCheck className="h-3.5 w-3.5" />
          {t("notifications.readAll")}
        </Button>
      </div>
      {!signedIn ? (
        <p className="text-sm text-white/50">{t("notifications.signInFirst")}</p>
      ) : (
        <>
          {s.error && <p className="text-sm text-red-300">{s.error}</p>}
          {s.items.length === 0 ? (
            <p className="text-sm text-white/50">{s.loading ? t("common.loading") : t("notifications.empty")}</p>
          ) : (
            <ul className="flex max-h-[16rem] flex-col gap-1.5 overflow-y-auto pr-1">
              {s.items.map((n) => {
                const isUnread = !n.read_at;
                return (
                  <li key={n.id} className={`flex items-center gap-3 rounded-xl border px-3 py-2 ${isUnread ? "border-sky-300/30 bg-sky-400/10" : "border-white/5 bg-white/[0.03]"}`} data-testid="notification-item">
                    {isUnread && <span className="h-2 w-2 shrink-0 rounded-full bg-sky-300" />}
                    <div className="min-w-0 flex-1">
                      <div className="text-sm">{notificationText(n.type, n.payload, t)}</div>
                      <div className="text-[11px] text-white/45">{dateTime(n.created_at, language)}</div>
                    </div>
                    {isUnread && (
                      <Button size="sm" variant="ghost" disabled={s.busy} onClick={() => void store.markRead(n)}>
                        {t("notifications.markRead")}
                      </Button>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
