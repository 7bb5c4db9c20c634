import { useEffect, useRef, useState } from "react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { activeAccount, activeKind, appearanceOf, displayName } from "../../state/accounts";
import { useStore } from "../../state/react";
import { SkinViewer } from "../../widgets/skin-viewer/SkinViewer";
import type { ToolTexts } from "../../widgets/skin-viewer/tool-texts";
import { AchievementsBlock } from "../online/AchievementsBlock";
import { AccountHeader } from "./AccountHeader";
import { AccountSettingsDialog, type AccountSettingsTab } from "./AccountSettingsDialog";
import { SavedAccounts } from "./SavedAccounts";
import { SignInBoxes } from "./SignInBoxes";

function toolTexts(t: (key: string) => string): ToolTexts {
  const group = <K extends keyof ToolTexts>(name: K, keys: (keyof ToolTexts[K])[]) =>
    Object.fromEntries(keys.map((k) => [k, t(`app.accounts.${name}.${String(k)}`)])) as unknown as ToolTexts[K];
  return {
    cape: group("cape", ["title", "none", "empty", "loading", "error"]),
    skinByUsername: group("skinByUsername", ["title", "placeholder", "apply", "reset", "loading", "error", "notFound", "busy"]),
    skinUpload: group("skinUpload", ["title", "pick", "apply", "loading", "error", "standard", "slim"]),
    skinLibrary: group("skinLibrary", ["title", "empty", "loading", "error"]),
  };
}

// The accounts tab: the active account with its sign-ins, the saved accounts, the platform
// user's achievements, and the 3D viewer with the account's skin tools.
export default function AccountsScreen() {
  const launcher = useLauncher();
  const t = useT();
  const s = useStore(launcher.accounts.state);
  const { language } = useStore(launcher.settings.state);
  const [settingsTab, setSettingsTab] = useState<AccountSettingsTab | null>(null);
  // The product tour opens the settings on the platform account's panel, and closes them when
  // it moves on or ends.
  const section = useStore(launcher.accountsSection);
  const openedForTour = useRef(false);
  useEffect(() => {
    if (section === "platform") {
      openedForTour.current = true;
      setSettingsTab("platform");
    } else if (openedForTour.current) {
      openedForTour.current = false;
      setSettingsTab(null);
    }
  }, [section]);
  // While the nickname is being typed the viewer keeps the name the edit began with, so it is
  // rebuilt once when the edit ends rather than on every key.
  const [editingFrom, setEditingFrom] = useState<string | null>(null);
  const identity = s.identity;
  const active = activeAccount(s);
  const kind = activeKind(s);
  const viewerKey = [active?.id ?? "", identity.ely_username ?? "", identity.mc_uuid ?? "", editingFrom ?? identity.nickname].join("\n");
  const appearance = appearanceOf(editingFrom === null ? identity : { ...identity, nickname: editingFrom });
  // The viewer takes a share of the screen's width, so a wide window gives the player room; a
  // narrow screen puts it under the account's column and scrolls.
  return (
    <div className="@container h-full min-h-0" data-testid="screen-accounts">
      <div className="flex h-full min-h-0 gap-3 pb-1 @max-[36rem]:flex-col @max-[36rem]:overflow-y-auto">
        <div className="flex min-h-0 min-w-0 flex-1 flex-col gap-3 @max-[36rem]:flex-none">
          <AccountHeader openSettings={() => setSettingsTab("platform")} onEditing={setEditingFrom} />
          <SignInBoxes />
          <SavedAccounts />
          <AchievementsBlock language={language} frameClassName="glass-panel max-h-[42%] shrink-0 p-4 @max-[36rem]:max-h-none" />
        </div>
        <div className="flex min-h-0 w-[clamp(280px,34%,880px)] shrink-0 flex-col @max-[36rem]:h-[420px] @max-[36rem]:w-full" data-testid="skin-viewer-column">
          <SkinViewer
            key={viewerKey}
            profile={appearance}
            username={displayName(identity)}
            showTools={kind === "microsoft" && !!identity.mc_uuid?.trim()}
            onSettings={() => setSettingsTab("platform")}
            settingsTitle={t("app.accounts.accountSettingsTitle")}
            texts={toolTexts(t)}
          />
        </div>
      </div>
      <AccountSettingsDialog tab={settingsTab} onTab={setSettingsTab} onClose={() => setSettingsTab(null)} />
    </div>
  );
}
