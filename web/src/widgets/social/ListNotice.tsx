// Above a list the API server sends: while its load waits long, that it waits, with Stop; after
// a load that failed, the page's words with the reason beneath and Retry, and whether what is
// shown is the last list that loaded.
import { RefreshCw, WifiOff } from "lucide-react";
import { useT } from "../../shell/launcher-context";
import type { OnlineFailure } from "../../state/online/online-failure";
import { Button } from "../Button";
import { MessageLines } from "../MessageLines";
import { Spinner } from "../Spinner";

export interface ListNoticeProps {
  waiting: boolean;
  failure: OnlineFailure | null;
  // Something is listed: it is the last list that loaded.
  shownLastKnown: boolean;
  onStop(): void;
  onRetry(): void;
}

export function ListNotice({ waiting, failure, shownLastKnown, onStop, onRetry }: ListNoticeProps) {
  const t = useT();
  if (waiting)
    return (
      <div className="glass-inset flex items-center gap-2.5 px-3 py-2 text-xs text-white/75" role="status" data-testid="list-waiting">
        <Spinner className="h-3.5 w-3.5 shrink-0" />
        <span className="min-w-0 flex-1">{t("platform.list.waiting")}</span>
        <Button size="sm" variant="ghost" onClick={onStop} data-testid="list-stop">
          {t("platform.list.stop")}
        </Button>
      </div>
    );
  if (!failure) return null;
  return (
    <div className="flex items-start gap-2.5 rounded-xl border border-amber-400/25 bg-amber-500/10 px-3 py-2 text-sm text-amber-50" role="alert" data-testid="list-failure">
      <WifiOff className="mt-0.5 h-4 w-4 shrink-0 text-amber-200" />
      <div className="min-w-0 flex-1">
        <MessageLines message={t(failure.key)} detail={failure.detail} testId="list-failure-text" />
        {shownLastKnown && <p className="mt-0.5 text-xs text-amber-100/70">{t("platform.list.lastKnown")}</p>}
      </div>
      <Button size="sm" onClick={onRetry} data-testid="list-retry">
        <RefreshCw className="h-3.5 w-3.5" />
        {t("platform.list.retry")}
      </Button>
    </div>
  );
}
