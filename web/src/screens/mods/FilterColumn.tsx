import { useT } from "../../shell/launcher-context";
import { ENVIRONMENTS, SORTS, sortEntry, type Environment } from "../../state/mods/records";
import { useStore } from "../../state/react";
import { MenuButton, MenuOption } from "./Popover";
import { useBrowser } from "./use-browser";

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <div className="ui-caption">{label}</div>
      {children}
    </div>
  );
}

function EnvironmentPicker({ side }: { side: "client" | "server" }) {
  const browser = useBrowser();
  const t = useT();
  const value = useStore(browser.state)[side];
  return (
    <Field label={t(`mods.filters.${side}`)}>
      <MenuButton label={t(`mods.environment.${value}`)} className="w-full" testId={`mods-env-${side}`}>
        {(close) =>
          ENVIRONMENTS.map((e: Environment) => (
            <MenuOption key={e} selected={e === value} onClick={() => (browser.setEnvironment(side, e), close())}>
              {t(`mods.environment.${e}`)}
            </MenuOption>
          ))
        }
      </MenuButton>
    </Field>
  );
}

// A switch drawn by the page.
function Toggle({ on, label, onChange, testId }: { on: boolean; label: string; onChange(on: boolean): void; testId: string }) {
  return (
    <button type="button" role="switch" aria-checked={on} data-testid={testId} className="flex w-full items-center justify-between gap-2 text-left text-sm text-white/80" onClick={() => onChange(!on)}>
      <span>{label}</span>
      <span className={`relative h-5 w-9 shrink-0 rounded-full transition-colors ${on ? "accent-bg" : "bg-white/15"}`}>
        <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-white shadow transition-all ${on ? "left-[1.125rem]" : "left-0.5"}`} />
      </span>
    </button>
  );
}

export function FilterColumn() {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  const resettable = s.categories.length > 0 || s.client !== "any" || s.server !== "any" || s.installedOnly || s.sort !== "downloads";
  return (
    <aside className="glass-panel flex w-[200px] shrink-0 flex-col gap-3 overflow-y-auto p-3" data-testid="mods-filters">
      <div className="flex items-center justify-between">
        <div className="ui-section">{t("mods.filters.title")}</div>
        {resettable && (
          <button type="button" className="text-xs font-semibold text-sky-200 hover:text-sky-100" onClick={() => browser.resetFilters()} data-testid="mods-filters-reset">
            {t("mods.filters.reset")}
          </button>
        )}
      </div>
      <Field label={t("mods.filters.sort")}>
        <MenuButton label={t(`mods.sort.${sortEntry(s.sort).id}`)} className="w-full" testId="mods-sort">
          {(close) =>
            SORTS.map((o) => (
              <MenuOption key={o.id} selected={o.id === s.sort} onClick={() => (browser.setSort(o.id), close())}>
                {t(`mods.sort.${o.id}`)}
              </MenuOption>
            ))
          }
        </MenuButton>
      </Field>
      {s.provider === "modrinth" && (
        <>
          <EnvironmentPicker side="client" />
          <EnvironmentPicker side="server" />
        </>
      )}
      {browser.detectsInstalled(s) && <Toggle on={s.installedOnly} label={t("mods.filters.installedOnly")} onChange={(on) => browser.setInstalledOnly(on)} testId="mods-installed-only" />}
      {s.categoryOptions.length > 0 && (
        <div className="flex flex-col gap-1.5" data-testid="mods-categories">
          <div className="ui-caption">
            {t("mods.filters.categories")}
            {s.categories.length > 0 ? ` · ${s.categories.length}` : ""}
          </div>
          <div className="flex flex-wrap gap-1">
            {s.categoryOptions.map((c) => {
              const on = s.categories.includes(c.id);
              return (
                <button
                  key={c.id}
                  type="button"
                  aria-pressed={on}
                  data-category={c.id}
                  className={`rounded-full border px-2 py-0.5 text-xs transition-colors first-letter:uppercase ${on ? "border-white/30 bg-white/20 text-white" : "border-white/10 text-white/65 hover:bg-white/10 hover:text-white"}`}
                  onClick={() => browser.toggleCategory(c.id)}
                >
                  {c.name}
                </button>
              );
            })}
          </div>
        </div>
      )}
    </aside>
  );
}
