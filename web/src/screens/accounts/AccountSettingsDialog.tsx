import { useLauncher, useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { Modal } from "../../widgets/Modal";
import { NotificationsPanel } from "../online/NotificationsPanel";
import { PlatformAccountPanel } from "../online/PlatformAccountPanel";

export type AccountSettingsTab = "platform" | "notifications";

// The platform account panel and the platform notifications, for the active game account.
export function AccountSettingsDialog({ tab, onTab, onClose }: { tab: AccountSettingsTab | null; onTab(tab: AccountSettingsTab): void; onClose(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const { identity, microsoft, ely } = useStore(launcher.accounts.state);
  const { language } = useStore(launcher.settings.state);
  const show = (kind: Parameters<typeof launcher.notifications.show>[0], message: string) => launcher.notifications.show(kind, message);
  const label = (id: AccountSettingsTab) => t(id === "platform" ? "app.accounts.settingsTabPlatform" : "app.accounts.settingsTabNotifications");
  return (
    <Modal open={tab !== null} title={t("app.accounts.accountSettingsTitle")} subtitle={t("app.accounts.settingsSubtitleShort")} onClose={onClose} closeLabel={t("common.close")} widthClass="w-[min(96vw,34rem)]">
      <div className="flex flex-col gap-4" data-testid="account-settings-dialog">
        <div role="tablist" className="glass-control flex gap-1 p-1">
          {(["platform", "notifications"] as const).map((id) => (
            <button
              key={id}
              role="tab"
              aria-selected={tab === id}
              onClick={() => onTab(id)}
              className={`flex-1 rounded-lg px-3 py-1.5 text-sm font-semibold transition-colors ${tab === id ? "accent-bg text-white" : "text-white/60 hover:bg-white/5 hover:text-white"}`}
              data-testid={`settings-tab-${id}`}
            >
              {label(id)}
            </button>
          ))}
        </div>
        {tab === "platform" && (
          <PlatformAccountPanel
            showNotification={show}
            account={identity}
            signInMicrosoft={() => void launcher.accounts.signIns.startMicrosoft()}
            signInEly={() => void launcher.accounts.signIns.startEly()}
            signInBusy={microsoft.busy || ely.busy}
          />
        )}
        {tab === "notifications" && <NotificationsPanel showNotification={show} language={language} />}
      </div>
    </Modal>
  );
}
