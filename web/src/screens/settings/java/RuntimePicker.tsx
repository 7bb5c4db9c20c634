import { useState } from "react";
import type { JavaRuntimeInfo } from "../../../bridge/records";
import { runtimeLabel } from "../../../state/java-settings";
import { useT } from "../../../shell/launcher-context";
import { Dropdown, DropdownOption } from "../../../widgets/Dropdown";

// The runtime choice: automatic, one of the installed runtimes, or the typed path when it is none
// of them.
export function RuntimePicker({ path, runtimes, onChange }: { path: string; runtimes: JavaRuntimeInfo[]; onChange(path: string | null): void }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const listed = runtimes.find((r) => r.path === path);
  const label = !path ? t("javaSettings.runtime.auto") : listed ? runtimeLabel(listed) : t("javaSettings.runtime.custom");
  return (
    <Dropdown label={label} open={open} setOpen={setOpen} aria-label={t("javaSettings.runtime.title")} testId="java-runtime-select">
      <DropdownOption selected={!path} onClick={() => onChange(null)}>
        {t("javaSettings.runtime.auto")}
      </DropdownOption>
      {runtimes.map((r) => (
        <DropdownOption key={r.path} selected={r.path === path} onClick={() => onChange(r.path)}>
          <span className="min-w-0 truncate">{runtimeLabel(r)}</span>
          <span className="ui-caption min-w-0 truncate" title={r.path} data-tip-overflow>
            {r.path}
          </span>
        </DropdownOption>
      ))}
      {path && !listed && (
        <DropdownOption selected onClick={() => onChange(path)}>
          {t("javaSettings.runtime.custom")}
        </DropdownOption>
      )}
    </Dropdown>
  );
}
