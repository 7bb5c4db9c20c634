import { useState } from "react";
import { Check } from "lucide-react";
import { useStore } from "../../state/react";
import { instanceKey, LAUNCHER_CHOICES, launcherLabel } from "../../state/onboarding/import-step";
import { Button } from "../../widgets/Button";
import { Dropdown, DropdownOption } from "../../widgets/Dropdown";
import { TextInput } from "../../widgets/TextInput";
import { useOnboarding } from "./context";
import { BackLink, ErrorBox, Heading } from "./StepParts";

type T = (key: string, values?: Record<string, unknown>) => string;

export function ImportMigrationStep({ t }: { t: T }) {
  const onboarding = useOnboarding();
  const importer = onboarding.importer;
  const s = useStore(importer.state);
  const [pickerOpen, setPickerOpen] = useState(false);
  const busy = s.scanning || s.importing;
  return (
    <div className="flex flex-col gap-4">
      <BackLink label={t("onboarding.nav.back")} onClick={() => onboarding.go("account-select")} disabled={s.importing} />
      <Heading title={t("onboarding.import.title")} subtitle={t("onboarding.import.subtitle")} />
      <div className="flex flex-col gap-1 text-xs text-white/60">
        {t("onboarding.import.launcher")}
        <Dropdown label={launcherLabel(s.launcher, t)} open={pickerOpen} setOpen={setPickerOpen} disabled={busy} testId="import-launcher" aria-label={t("onboarding.import.launcher")}>
          {LAUNCHER_CHOICES.map((id) => (
            <DropdownOption key={id} selected={id === s.launcher} onClick={() => void importer.chooseLauncher(id)} testId={`import-launcher-${id}`}>
              {launcherLabel(id, t)}
            </DropdownOption>
          ))}
        </Dropdown>
      </div>
      <div className="flex flex-col gap-1 text-xs text-white/60">
        {t("onboarding.import.path")}
        <div className="flex gap-2">
          <div className="min-w-0 flex-1">
            <TextInput value={s.path} onChange={(e) => importer.setPath(e.target.value)} placeholder={t("onboarding.import.pathPlaceholder")} disabled={busy} data-testid="import-path" />
          </div>
          <button className="glass-control flex h-9 w-10 shrink-0 items-center justify-center hover:bg-white/10 disabled:opacity-50" title={t("onboarding.import.browse")} aria-label={t("onboarding.import.browse")} disabled={busy} onClick={() => void importer.browse()} data-testid="import-browse">
            <img src="/launcher-assets/folder.png" alt="" className="h-5 w-5" draggable={false} />
          </button>
          <Button variant="secondary" disabled={busy} onClick={() => void importer.scan()} data-testid="import-scan">
            {s.scanning ? t("onboarding.import.scanning") : t("onboarding.import.scan")}
          </Button>
        </div>
        <span className="text-[11px] text-white/40">{t("onboarding.import.pathHint")}</span>
      </div>
      <div className="glass-inset max-h-[min(32vh,240px)] min-h-16 overflow-y-auto p-1.5" data-testid="import-list">
        {s.scanning ? (
          <div className="px-3 py-4 text-center text-sm text-white/55">{t("onboarding.import.scanning")}</div>
        ) : s.scanned && s.instances.length === 0 ? (
          <div className="flex flex-col items-center gap-1.5 px-3 py-4 text-center" data-testid="import-empty">
            <img src="/launcher-assets/folder.png" alt="" className="h-8 w-8 opacity-70" />
            <span className="text-sm font-semibold">{t("onboarding.import.emptyTitle")}</span>
            <span className="text-xs text-white/50">{t("onboarding.import.emptyHint")}</span>
          </div>
        ) : (
          s.instances.map((i) => {
            const key = instanceKey(i);
            const selected = s.selected.includes(key);
            const facts = [launcherLabel(i.launcher_type, t), i.game_version, i.loader].filter((v) => v).join(" · ");
            return (
              <button key={key} className={`flex w-full items-center gap-3 rounded-xl px-2 py-1.5 text-left ${selected ? "bg-white/10" : "hover:bg-white/5"}`} onClick={() => importer.toggle(key)} disabled={busy} aria-pressed={selected} data-testid="import-row" data-key={key}>
                <span className="relative h-9 w-9 shrink-0 overflow-hidden rounded-lg bg-white/10">
                  <img src={i.icon_data_uri || "/launcher-assets/modpack_icon.png"} alt="" className="h-full w-full object-cover" draggable={false} />
                  {selected && (
                    <span className="absolute inset-0 flex items-center justify-center bg-emerald-500/55">
                      <Check className="h-4 w-4" />
                    </span>
                  )}
                </span>
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm font-semibold" title={i.display_name} data-tip-overflow>{i.display_name}</span>
                  <span className="block truncate text-[11px] text-white/50" title={facts} data-tip-overflow>{facts}</span>
                </span>
              </button>
            );
          })
        )}
      </div>
      <ErrorBox text={s.error?.text ?? null} detail={s.error?.detail} tone="amber" />
      {s.progress && (
        <div className="text-center text-xs text-white/60" data-testid="import-progress">
          {s.progress}
        </div>
      )}
      <div className="flex flex-col gap-2">
        {s.instances.length > 0 && (
          <Button variant="primary" disabled={busy || s.selected.length === 0} loading={s.importing} loadingLabel={t("common.loading")} onClick={() => void importer.importSelected()} data-testid="import-run">
            {t("onboarding.import.cta", { count: s.selected.length })}
          </Button>
        )}
        <Button variant="ghost" disabled={s.importing} onClick={() => onboarding.go("finish")} data-testid="import-next">
          {s.instances.length > 0 ? t("onboarding.import.skip") : t("onboarding.import.continue")}
        </Button>
      </div>
    </div>
  );
}
