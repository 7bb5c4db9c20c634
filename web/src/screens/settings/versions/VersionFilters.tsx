import { useEffect, useRef, useState } from "react";
import type { Loader } from "../../../bridge/records";
import { useT } from "../../../shell/launcher-context";
import { useStore } from "../../../state/react";
import { filterIds, pickOnEnter } from "../../../state/settings-screen/version-rows";
import type { VersionsTab } from "../../../state/settings-screen/versions";
import { TextInput } from "../../../widgets/TextInput";
import { Dropdown, DropdownItem } from "./Dropdown";

const LOADERS: Loader[] = ["vanilla", "fabric", "quilt", "forge", "neoforge"];

export function VersionFilters({ tab, showLoader, showVersion }: { tab: VersionsTab; showLoader: boolean; showVersion: boolean }) {
  const t = useT();
  const state = useStore(tab.state);
  const [loaderOpen, setLoaderOpen] = useState(false);
  const [versionOpen, setVersionOpen] = useState(false);
  const [search, setSearch] = useState("");
  const searchField = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!versionOpen) return;
    searchField.current?.focus();
    const row = list.current?.querySelector<HTMLElement>("[data-selected='true']");
    if (row && list.current) list.current.scrollTop = row.offsetTop - list.current.clientHeight / 2 + row.clientHeight / 2;
  }, [versionOpen]);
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
          <Dropdown label={t(`settings.versions.loader.${state.loader}`)} open={loaderOpen} setOpen={setLoaderOpen} testId="loader-filter" width="w-44">
            {LOADERS.map((l) => (
              <DropdownItem key={l} selected={l === state.loader} onClick={() => chooseLoader(l)} testId={`loader-option-${l}`}>
                {t(`settings.versions.loader.${l}`)}
              </DropdownItem>
            ))}
          </Dropdown>
        </label>
      )}
      {showVersion && (
        <label className="flex flex-col gap-1">
          <span className="ui-caption text-xs text-white/60">{t("settings.versions.versionFilter.label")}</span>
          <Dropdown label={state.versionFilter ?? t("settings.versions.versionFilter.all")} open={versionOpen} setOpen={setVersionOpen} testId="version-filter">
            <div className="p-1">
              <TextInput
                ref={searchField}
                value={search}
                placeholder={t("settings.versions.versionFilter.placeholder")}
                onChange={(e) => setSearch(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") {
                    e.preventDefault();
                    const id = pickOnEnter(rows, search);
                    if (id) choose(id);
                  } else if (e.key === "Escape") setVersionOpen(false);
                }}
                data-testid="version-filter-search"
              />
            </div>
            <div ref={list} className="min-h-0 flex-1 overflow-y-auto">
              <DropdownItem selected={state.versionFilter === null} onClick={() => choose(null)}>
                {t("settings.versions.versionFilter.all")}
              </DropdownItem>
              {ids.length === 0 ? (
                <div className="px-3 py-2 text-sm text-white/50">{t("settings.versions.versionFilter.noneFound")}</div>
              ) : (
                ids.map((id) => (
                  <DropdownItem key={id} selected={id === state.versionFilter} onClick={() => choose(id)} testId="version-filter-option">
                    {id}
                  </DropdownItem>
                ))
              )}
            </div>
          </Dropdown>
        </label>
      )}
    </div>
  );
}
