import { Bell, UserRound } from "lucide-react";
import { useT } from "../../shell/launcher-context";
import { EmptyState } from "../../widgets/EmptyState";
import { Modal } from "../../widgets/Modal";

export type AccountSettingsTab = "platform" | "notifications";

// The platform account and notifications panels; both come with the launcher's online layer,
// until then each tab holds the empty state.
export function AccountSettingsDialog({ tab, onTab, onClose }: { tab: AccountSettingsTab | null; onTab(tab: AccountSettingsTab): void; onClose(): void }) {
  const t = useT();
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
        {tab && <EmptyState compact icon={tab === "platform" ? <UserRound className="h-6 w-6 text-white/60" /> : <Bell className="h-6 w-6 text-white/60" />} title={label(tab)} />}
      </div>
    </Modal>
  );
}
