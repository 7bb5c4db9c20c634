import { useState } from "react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { LOADER_NAMES } from "../../state/play/catalogue";
import { useStore } from "../../state/react";
import type { Loader } from "../../bridge/records";
import { Dropdown, DropdownOption } from "../../widgets/Dropdown";

const MENU_ORDER: Loader[] = ["vanilla", "fabric", "forge", "quilt", "neoforge"];

export function LoaderPicker() {
  const launcher = useLauncher();
  const t = useT();
  const { loader } = useStore(launcher.play);
  const [open, setOpen] = useState(false);
  return (
    <div className="w-44">
      <div className="ui-caption mb-1">{t("play.loader.label")}</div>
      <Dropdown label={LOADER_NAMES[loader]} open={open} setOpen={setOpen} place="above" align="end" listClass="w-44" size="tall" buttonClass="font-semibold" testId="loader-picker">
        {MENU_ORDER.map((l) => (
          <DropdownOption
            key={l}
            selected={l === loader}
            onClick={() => launcher.setLoader(l)}
          >
            {LOADER_NAMES[l]}
          </DropdownOption>
        ))}
      </Dropdown>
    </div>
  );
}
