// A user's achievements (the signed-in user's own without a user id), with their progress.
import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { fetchAchievements, type Achievement } from "../../api/social";
import { localeTag } from "../../i18n";
import { useLauncher, useT } from "../../shell/launcher-context";
import { achievementTexts, progress, shownAchievements } from "../../state/online/achievements";
import { onlineFailure, type OnlineFailure } from "../../state/online/online-failure";
import { MessageLines } from "../../widgets/MessageLines";
import { usePlatformToken } from "./use-platform";

export interface AchievementsBlockProps {
  language: string;
  userId?: string;
  compact?: boolean;
  frameClassName?: string;
}

function localDate(text: string | null | undefined, language: string): string {
  const at = text ? Date.parse(text) : Number.NaN;
  return Number.isFinite(at) ? new Date(at).toLocaleDateString(localeTag(language)) : "";
}

export function AchievementsBlock({ language, userId, compact, frameClassName = "glass-panel p-4" }: AchievementsBlockProps) {
  const launcher = useLauncher();
  const t = useT();
  const { token } = usePlatformToken();
  const [items, setItems] = useState<Achievement[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<OnlineFailure | null>(null);
  const [round, setRound] = useState(0);
  const refresh = useCallback(() => setRound((r) => r + 1), []);
  useEffect(() => {
    if (!token) {
      setItems([]);
      setError(null);
      return;
    }
    let live = true;
    setLoading(true);
    setError(null);
    fetchAchievements(launcher.online.api, userId)
      .then((list) => live && setItems(shownAchievements(list)))
      .catch((e) => live && setError(onlineFailure(e)))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [launcher, token, userId, round]);
  const header = (
    <div className="flex items-center gap-2.5">
      <img src="/launcher-assets/achivements.png" alt="" className="h-6 w-6" />
      <h2 className="ui-section flex-1 truncate" title={t("achievements.title")} data-tip-overflow>{t("achievements.title")}</h2>
      {token && (
        <>
          <span className="text-xs tabular-nums text-white/60" data-testid="achievements-progress">
            {t("achievements.progress", progress(items))}
          </span>
          <button type="button" title={t("achievements.refresh")} aria-label={t("achievements.refresh")} className="rounded-lg p-1 text-white/50 hover:bg-white/10 hover:text-white" onClick={refresh}>
            <RefreshCw className={`h-3.5 w-3.5 ${loading ? "animate-spin" : ""}`} />
          </button>
        </>
      )}
    </div>
  );
  return (
    <section className={`flex min-h-0 flex-col gap-3 ${frameClassName}`} data-testid="achievements">
      {header}
      {!token ? (
        <p className="text-sm text-white/50">{t("achievements.signInFirst")}</p>
      ) : error ? (
        <MessageLines className="text-sm text-red-300" message={t(error.key)} detail={error.detail} testId="achievements-failure" />
      ) : items.length === 0 ? (
        <p className="text-sm text-white/50">{loading ? t("common.loading") : t("achievements.empty")}</p>
      ) : (
        <ul className={`grid min-h-0 gap-2 overflow-y-auto pr-1 ${compact ? "grid-cols-1" : "grid-cols-2"}`}>
          {items.map((a) => {
            const { title, description } = achievementTexts(a, t);
            return (
              <li key={a.code} className={`rounded-xl border px-3 py-2 ${a.unlocked ? "border-amber-300/30 bg-amber-400/10" : "border-white/5 bg-white/[0.03] opacity-70"}`} data-testid="achievement">
                <div className="truncate text-sm font-semibold" title={title} data-tip-overflow>{title}</div>
                {description && <div className="text-xs text-white/55">{description}</div>}
                <div className={`mt-1 text-[11px] ${a.unlocked ? "text-amber-200/80" : "text-white/40"}`}>{a.unlocked ? t("achievements.unlockedAt", { date: localDate(a.unlocked_at, language) }) : t("achievements.locked")}</div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
