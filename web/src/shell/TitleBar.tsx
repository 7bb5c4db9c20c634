import { useState } from "react";
import { CircleHelp } from "lucide-react";
import { useStore } from "../state/react";
import { NotificationBell } from "../widgets/NotificationBell";
import { AccountSwitcher } from "./AccountSwitcher";
import { HelpDialog } from "./HelpDialog";
import { InstancePill } from "./InstancePill";
import { useLauncher, useT } from "./launcher-context";
import { VersionBadge } from "./VersionBadge";
import { dragWindow, WindowButtons } from "./WindowControls";

// The window has no system frame: this bar moves it and carries its controls.
export function TitleBar() {
  const launcher = useLauncher();
  const t = useT();
  const version = useStore(launcher.version);
  const [help, setHelp] = useState(false);
  return (
    <div className="relative flex h-9 shrink-0 items-center justify-between px-3 select-none" onMouseDown={dragWindow} data-testid="title-bar">
      <div className="flex items-center gap-2">
        <span className="text-[11px] font-bold uppercase tracking-[0.18em] text-white/80">Quarnel</span>
        {version && (
          <>
            <span className="text-[11px] text-white/45" title={t("app.launcherVersionTitle", { version })}>
              v{version}
            </span>
            <VersionBadge />
          </>
        )}
        <button data-no-drag className="title-icon-button" aria-label={t("app.help.title")} title={t("app.help.title")} onClick={() => setHelp(true)}>
          <CircleHelp className="h-3.5 w-3.5" />
        </button>
      </div>
      <div className="absolute left-1/2 -translate-x-1/2">
        <InstancePill />
      </div>
      <div className="flex items-center gap-2">
        <NotificationBell />
        <AccountSwitcher />
        <WindowButtons />
      </div>
      <HelpDialog open={help} onClose={() => setHelp(false)} />
    </div>
  );
}
