// The signed-in platform panel: who is signed in, the nickname, logout, identity links and the
// account's deletion.
import { Link2, LogOut, Trash2 } from "lucide-react";
import type { IdentityProvider } from "../../api/account";
import { useT } from "../../shell/launcher-context";
import type { ActiveAccount, PlatformPanelStore } from "../../state/online/platform-panel";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { TextInput } from "../../widgets/TextInput";
import { NicknameLine } from "../../widgets/social/NicknameLine";
import { PasswordField } from "./PasswordField";
import { LiveUpdatesNotice } from "../../widgets/social/LiveUpdatesNotice";

const inGameName = (a: ActiveAccount) => a.ely_username?.trim() || a.mc_username?.trim() || a.nickname.trim() || "—";

export function PlatformSignedIn({ store, account, signInBusy }: { store: PlatformPanelStore; account: ActiveAccount; signInBusy: boolean }) {
  const t = useT();
  const s = useStore(store.state);
  const linkButton = (provider: IdentityProvider, name: string, title: string) => (
    <Button
      size="sm"
      variant={s.linked[provider] ? "emerald" : "secondary"}
      disabled={s.linked[provider] || signInBusy}
      loading={s.busy === `link:${provider}`}
      loadingLabel={t("platform.linking")}
      onClick={() => void store.link(provider)}
      title={title}
      data-testid={`platform-link-${provider}`}
    >
      <Link2 className="h-3.5 w-3.5" />
      {name} · {t(s.linked[provider] ? "platform.linked" : "platform.link")}
    </Button>
  );
  return (
    <div className="flex flex-col gap-4" data-testid="platform-signed-in">
      <div className="glass-inset flex items-start justify-between gap-3 p-4">
        <div className="min-w-0">
          <div className="ui-section">{t("platform.accountManagement")}</div>
          <div className="mt-2 text-xs text-white/50">{t("platform.launcherNickname")}</div>
          <NicknameLine nickname={s.user?.nickname || "—"} sponsor={s.user?.is_sponsor} badgeTitle={t("common.sponsor")} className="text-lg font-bold" />
          <div className="mt-1 text-xs text-white/50">
            {t("platform.inGameNickname")}: <span className="text-white/80">{inGameName(account)}</span>
          </div>
          <LiveUpdatesNotice className="mt-1.5" />
        </div>
        <span className="rounded-full bg-emerald-500/20 px-2.5 py-0.5 text-xs font-bold text-emerald-200">Online</span>
      </div>
      <div className="flex gap-2">
        <div className="flex-1">
          <TextInput value={s.newNickname} placeholder={t("platform.newNicknamePlaceholder")} onChange={(e) => store.set({ newNickname: e.target.value })} onKeyDown={(e) => e.key === "Enter" && void store.changeNickname()} data-testid="platform-new-nickname" />
        </div>
        <Button loading={s.busy === "nickname"} onClick={() => void store.changeNickname()}>
          {t("platform.changeNickname")}
        </Button>
        <Button variant="ghost" loading={s.busy === "logout"} onClick={() => void store.logout()} data-testid="platform-logout">
          <LogOut className="h-3.5 w-3.5" />
          {t("platform.logout")}
        </Button>
      </div>
      <div className="flex flex-wrap gap-2">
        {linkButton("minecraft", "Minecraft", t("platform.linkMicrosoftTitle"))}
        {linkButton("ely", "Ely.by", t("platform.linkElyTitle"))}
      </div>
      <div className="rounded-xl border border-red-400/20 bg-red-500/5 p-3">
        <div className="ui-section text-red-200/80">{t("platform.dangerZone")}</div>
        {s.deleteOpen ? (
          <div className="mt-2 flex flex-col gap-2">
            <p className="text-xs text-white/60">{t("platform.deleteAccountHint")}</p>
            <PasswordField value={s.deletePassword} placeholder={t("platform.passwordLabel")} autoComplete="current-password" onChange={(e) => store.set({ deletePassword: e.target.value })} showLabel={t("platform.showPassword")} hideLabel={t("platform.hidePassword")} />
            <div className="flex justify-end gap-2">
              <Button size="sm" variant="ghost" onClick={() => store.set({ deleteOpen: false, deletePassword: "" })}>
                {t("common.cancel")}
              </Button>
              <Button size="sm" variant="danger" loading={s.busy === "delete"} onClick={() => void store.deleteAccount()}>
                {t("platform.deleteAccountConfirm")}
              </Button>
            </div>
          </div>
        ) : (
          <Button size="sm" variant="danger" className="mt-2" onClick={() => store.set({ deleteOpen: true })}>
            <Trash2 className="h-3.5 w-3.5" />
            {t("platform.deleteAccount")}
          </Button>
        )}
      </div>
    </div>
  );
}
