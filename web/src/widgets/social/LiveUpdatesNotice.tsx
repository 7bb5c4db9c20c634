// A line that says the live updates are away while the socket to the API server is down and
// retried: lists shown may lag until it is back.
import { Radio } from "lucide-react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";

export function LiveUpdatesNotice({ className = "" }: { className?: string }) {
  const t = useT();
  const away = useStore(useLauncher().online.socket.away);
  if (!away) return null;
  return (
    <div className={`flex items-center gap-2 text-xs text-amber-200/85 ${className}`} role="status" data-testid="live-updates-away">
      <Radio className="h-3.5 w-3.5 shrink-0" />
      <span className="truncate">{t("platform.list.liveUpdatesAway")}</span>
    </div>
  );
}
