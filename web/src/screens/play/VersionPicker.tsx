import { useEffect, useState } from "react";
import { RotateCw } from "lucide-react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { entryLabel, filterEntries, looksLikeSnapshot, pickByQuery, rowInstalled } from "../../state/play/catalogue";
import { selectedEntry } from "../../state/play/context";
import { useStore } from "../../state/react";
import { Dropdown, DropdownNote, DropdownOption } from "../../widgets/Dropdown";
import { TextInput } from "../../widgets/TextInput";

export function VersionPicker() {
  const launcher = useLauncher();
  const t = useT();
  const play = useStore(launcher.play);
  const settings = useStore(launcher.settings.state).settings;
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  useEffect(() => launcher.catalogue.shown(), [launcher]);
  const failed = play.loadFailed && !play.loading;
  const entry = selectedEntry(play);
  const rows = filterEntries(play.entries, query);
  const pick = (id: string) => {
    launcher.catalogue.select(id);
    setOpen(false);
  };
  const disabled = play.loading || play.entries.length === 0;
  const header = (
    <>
      <TextInput
        value={query}
        placeholder={t("play.version.searchPlaceholder")}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          const found = pickByQuery(play.entries, query);
          if (found) pick(found.id);
        }}
      />
      {!settings?.show_snapshots && looksLikeSnapshot(query) && <div className="ui-caption mt-2 px-1 text-amber-200/80">{t("play.version.snapshotHint")}</div>}
    </>
  );
  return (
    // Where the controls take two rows, it shares the first with the loader picker and takes
    // what that leaves.
    <div className="w-60 @max-3xl:w-auto @max-3xl:min-w-0 @max-3xl:flex-1">
      {/* A list that did not load has its retry above it, so that the picker keeps its width. */}
      <div className="mb-1 flex items-center justify-between gap-2">
        <span className="ui-caption">{t("play.version.label")}</span>
        {failed && (
          <button type="button" className="focus-ring -my-1 flex items-center gap-1 rounded-md px-1 py-0.5 text-xs font-semibold text-white/70 hover:bg-white/10 hover:text-white" onClick={() => void launcher.catalogue.load()} data-testid="version-retry">
            <RotateCw className="h-3 w-3" />
            {t("play.version.retry")}
          </button>
        )}
      </div>
      <Dropdown
        label={play.loading ? t(play.retrying ? "play.version.retrying" : "play.version.loading") : entry ? entryLabel(entry) : t(play.loadFailed ? "play.version.loadFailed" : "play.version.select")}
        open={open}
        setOpen={(next) => {
          if (next) setQuery("");
          setOpen(next);
        }}
        disabled={disabled}
        place="above"
        align="start"
        listClass="w-72"
        size="tall"
        buttonClass="font-semibold"
        header={header}
        testId="version-picker"
      >
        {rows.length === 0 ? (
          <DropdownNote>{t("play.version.nothingFound")}</DropdownNote>
        ) : (
          rows.map((e) => (
            <DropdownOption key={e.id} selected={e.id === play.selectedId} onClick={() => pick(e.id)} testId="version-row">
              <span className={`min-w-0 truncate ${rowInstalled(play, e) ? "text-emerald-300" : ""}`} title={entryLabel(e)} data-tip-overflow>
                {entryLabel(e)}
              </span>
              {!e.forge_build && !e.neoforge_build && e.version_type && <span className="ui-caption">{e.version_type}</span>}
            </DropdownOption>
          ))
        )}
      </Dropdown>
    </div>
  );
}
