// The conflict report of the settings dialog: one card per suspected conflict, with its fixes.
import type { ModConflict } from "../../../state/instance-dialogs/conflicts";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { Button } from "../../../widgets/Button";

export function ConflictsBox({ conflicts, computing }: { conflicts: ModConflict[]; computing: boolean }) {
  const launcher = useLauncher();
  const t = useT();
  const settings = launcher.instanceDialogs.settings;
  return (
    <section className="glass-inset flex flex-col gap-3 p-4" data-testid="conflicts-box">
      <div className="flex items-center gap-2">
        <h3 className="ui-section text-sm font-semibold">{t("modpacks.conflicts.title")}</h3>
        <span className="rounded-md bg-sky-500/20 px-1.5 text-[10px] font-bold tracking-wide text-sky-200">BETA</span>
        <span className="ml-auto rounded-full bg-white/10 px-2 text-xs text-white/70" data-testid="conflicts-count">
          {computing ? t("modpacks.conflicts.loading") : t("modpacks.conflicts.count", { count: conflicts.length })}
        </span>
      </div>
      {!computing && conflicts.length === 0 && <div className="text-sm text-white/55">{t("modpacks.conflicts.none")}</div>}
      {conflicts.map((c) => (
        <article
          key={c.id}
          data-testid="conflict-card"
          data-conflict-id={c.id}
          className={`flex flex-col gap-2 rounded-xl border p-3 ${c.severity === "error" ? "border-rose-400/30 bg-rose-500/10" : "border-amber-400/30 bg-amber-500/10"}`}
        >
          <div className="flex items-start justify-between gap-3">
            <div className="text-sm font-semibold text-white">{t(c.title)}</div>
            <span className={`shrink-0 rounded-md px-1.5 text-[10px] font-bold uppercase ${c.severity === "error" ? "bg-rose-500/25 text-rose-100" : "bg-amber-500/25 text-amber-100"}`}>
              {t(`modpacks.conflicts.severity.${c.severity}`)}
            </span>
          </div>
          <div className="text-xs text-white/75">{t(c.reason.key, c.reason.values)}</div>
          <div className="text-xs text-white/55">
            {t("modpacks.conflicts.affected")}: <span className="font-mono text-white/80">{c.affected.join(", ")}</span>
          </div>
          <div className="text-xs text-white/55">
            {t("modpacks.conflicts.solutions")}
            <ul className="ml-4 list-disc text-white/75">
              {c.solutions.map((s) => (
                <li key={s.key}>{t(s.key, s.values)}</li>
              ))}
            </ul>
          </div>
          {c.actions && c.actions.length > 0 && (
            <div className="flex flex-wrap gap-2">
              {c.actions.map((a) => (
                <Button key={a.id} size="sm" data-testid={`conflict-action-${a.id}`} onClick={() => void settings.runAction(c, a)}>
                  {t(a.label)}
                </Button>
              ))}
            </div>
          )}
        </article>
      ))}
    </section>
  );
}
