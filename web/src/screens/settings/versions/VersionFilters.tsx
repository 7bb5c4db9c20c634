import { useState } from "react";
import type { Loader } from "../../../bridge/records";
import { useT } from "../../../shell/launcher-context";
import { useStore } from "../../../state/react";
import { filterIds, pickOnEnter } from "../../../state/settings-screen/version-rows";
import type { VersionsTab } from "../../../state/settings-screen/versions";
import { TextInput } from "../../../widgets/TextInput";
import { Dropdown, DropdownNote, DropdownOption } from "../../../widgets/Dropdown";

const LOADERS: Loader[] = ["vanilla", "fabric", "quilt", "forge", "neoforge"];

export function VersionFilters({ tab, showLoader, showVersion }: { tab: VersionsTab; showLoader: boolean; showVersion: boolean }) {
  const t = useT();
  const state = useStore(tab.state);
  const [loaderOpen, setLoaderOpen] = useState(false);
  const [versionOpen, setVersionOpen] = useState(false);
  const [search, setSearch] = useState("");
  const rows = state.rows ?? [];
  const ids = filterIds(rows, search);
  const choose = (id: string | null) => {
    tab.setVersionFilter(id);
    setVersionOpen(false);
  };
  const chooseLoader = (loader: Loader) => {
    setLoaderOpen(false);
    setVersionOpen(false);
    setSearch("");
    tab.setLoader(loader);
  };
  return (
    <div className="flex flex-wrap gap-4">
      {showLoader && (
        <label className="flex flex-col gap-1">
          <span className="ui-caption text-xs text-white/60">{t("settings.versions.loaderFilter.label")}</span>
          <Dropdown label={t(`settings.versions.loader.${state.loader}`)} open={loaderOpen} setOpen={setLoaderOpen} testId="loader-filter" width="w-44" buttonClass="font-semibold">
            {LOADERS.map((l) => (
              <DropdownOption key={l} selected={l === state.loader} onClick={() => chooseLoader(l)} testId={`loader-option-${l}`}>
                {t(`settings.versions.loader.${l}`)}
              </DropdownOption>
            ))}
          </Dropdown>
        </label>
      )}
      {showVersion && (
        <label className="flex flex-col gap-1">
          <span className="ui-caption text-xs text-white/60">{t("settings.versions.versionFilter.label")}</span>
          <Dropdown
            label={state.versionFilter ?? t("settings.versions.versionFilter.all")}
            open={versionOpen}
            setOpen={setVersionOpen}
            testId="version-filter"
            width="w-56"
            buttonClass="font-semibold"
            header={
              <TextInput
                value={search}
                placeholder={t("settings.versions.versionFilter.placeholder")}
                onChange={(e) => setSearch(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") {
                    e.preventDefault();
                    const id = pickOnEnter(rows, search);
                    if (id) choose(id);
                  }
                }}
                data-testid="version-filter-search"
              />
            }
          >
            <DropdownOption selected={state.versionFilter === null} onClick={() => choose(null)}>
              {t("settings.versions.versionFilter.all")}
            </DropdownOption>
            {ids.length === 0 ? (
              <DropdownNote>{t("settings.versions.versionFilter.noneFound")}</DropdownNote>
            ) : (
              ids.map((id) => (
                <DropdownOption key={id} selected={id === state.versionFilter} onClick={() => choose(id)} testId="version-filter-option">
                  {id}
                </DropdownOption>
              ))
            )}
          </Dropdown>
        </label>
      )}
    </div>
  );
}
