// A room's loader and version pickers, over one version choice.
import { useState } from "react";
import { useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { ROOM_LOADERS } from "../../state/rooms/room-texts";
import type { VersionChoice } from "../../state/rooms/version-choice";
import { Dropdown, DropdownOption } from "../../widgets/Dropdown";

export function VersionFields({ choice, testId }: { choice: VersionChoice; testId: string }) {
  const t = useT();
  const { loader, version, options, loading } = useStore(choice.state);
  const [loaderOpen, setLoaderOpen] = useState(false);
  const [versionOpen, setVersionOpen] = useState(false);
  const label = options.find((o) => o.id === version)?.label ?? (loading ? t("common.loading") : "—");
  return (
    <div className="grid grid-cols-2 gap-2">
      <label className="flex flex-col gap-1">
        <span className="ui-caption">{t("rooms.loaderLabel")}</span>
        <Dropdown label={t(`rooms.loader.${loader}`)} open={loaderOpen} setOpen={setLoaderOpen} testId={`${testId}-loader`}>
          {ROOM_LOADERS.map((l) => (
            <DropdownOption key={l} selected={l === loader} onClick={() => void choice.load(l)} testId={`${testId}-loader-${l}`}>
              {t(`rooms.loader.${l}`)}
            </DropdownOption>
          ))}
        </Dropdown>
      </label>
      <label className="flex flex-col gap-1">
        <span className="ui-caption">{t("rooms.versionLabel")}</span>
        <Dropdown label={label} open={versionOpen} setOpen={setVersionOpen} disabled={loading || options.length === 0} testId={`${testId}-version`} listHeight={256}>
          {options.map((o) => (
            <DropdownOption key={o.id} selected={o.id === version} onClick={() => choice.setVersion(o.id)}>
              {o.label}
            </DropdownOption>
          ))}
        </Dropdown>
      </label>
    </div>
  );
}
