import type { LoaderVersionOption, VersionSummary } from "../../bridge/records";
import { useT } from "../../shell/launcher-context";
import { DropdownNote, DropdownOption } from "../../widgets/Dropdown";

// The option lists of the game-version and loader-version pickers of the create view and of the
// version change dialog.
export function GameVersionOptions({ versions, chosen, choose }: { versions: VersionSummary[]; chosen: string; choose(id: string): void }) {
  return versions.map((v) => (
    <DropdownOption key={v.id} selected={v.id === chosen} onClick={() => choose(v.id)}>
      <span>{v.id}</span>
      <span className="text-xs text-white/40">{v.version_type}</span>
    </DropdownOption>
  ));
}

export function LoaderVersionOptions({ versions, chosen, choose }: { versions: LoaderVersionOption[]; chosen: string; choose(version: string): void }) {
  const t = useT();
  if (versions.length === 0) return <DropdownNote>{t("modpacks.manage.noVersionsForGame")}</DropdownNote>;
  return versions.map((v) => (
    <DropdownOption key={v.version} selected={v.version === chosen} onClick={() => choose(v.version)}>
      <span>{v.version}</span>
      {v.channel && <span className="text-xs text-white/40">{t(`modpacks.create.loaderChannel.${v.channel}`)}</span>}
    </DropdownOption>
  ));
}
