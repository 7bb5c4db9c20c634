import { Settings } from "lucide-react";
import { useEffect, useState } from "react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { activeKind, appearanceOf, authorised, displayName } from "../../state/accounts";
import { PlatformDisplay } from "../../state/online/platform-display";
import { useStore } from "../../state/react";
import { AccountAvatar } from "../../widgets/AccountAvatar";
import { MicrosoftMark } from "../../widgets/BrandMarks";
import { Button } from "../../widgets/Button";
import { NicknameLine } from "../../widgets/social/NicknameLine";
import { KIND_LABEL, KindChip } from "./kind";
import { NicknameEditor } from "./NicknameEditor";

export interface AccountHeaderProps {
  openSettings(): void;
  onEditing(previous: string | null): void;
}

// The active account: its head, the platform name, its kind, its in-game nickname and the two
// sign-ins.
export function AccountHeader({ openSettings, onEditing }: AccountHeaderProps) {
  const launcher = useLauncher();
  const t = useT();
  const s = useStore(launcher.accounts.state);
  const [display] = useState(() => new PlatformDisplay(launcher.online, launcher.deps));
  useEffect(() => display.mount(), [display]);
  const platform = useStore(display.state);
  const { accounts } = launcher;
  const kind = activeKind(s);
  const shown = displayName(s.identity);
  const waiting = s.microsoft.busy || s.ely.busy;
  const linkedMs = s.identity.microsoftLinked;
  const linkedEly = !!s.identity.ely_username?.trim();
  // However narrow the header, its texts wrap and the sign-in buttons go to a row of their own
  // rather than squeeze the names or lie over them.
  return (
    <div className="glass-panel flex flex-wrap items-center gap-x-4 gap-y-3 p-4" data-testid="account-header">
      <div className="flex min-w-[13rem] flex-auto items-center gap-4">
        <button className="shrink-0 rounded-full transition-transform hover:scale-105" onClick={openSettings} title={t("app.accounts.accountSettingsTitle")} data-testid="header-avatar">
          <AccountAvatar username={shown} profile={appearanceOf(s.identity)} kind={kind} size={56} />
        </button>
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <div className="flex min-w-0 flex-wrap items-center gap-x-2 gap-y-1">
            <span className="min-w-0 text-base font-bold text-white/90 [overflow-wrap:anywhere]" data-testid="header-platform-name">
              {platform.nickname === null ? t("app.accounts.systemNicknameSignedOut") : <NicknameLine nickname={platform.nickname || "—"} sponsor={platform.sponsor} badgeTitle={t("common.sponsor")} />}
            </span>
            <KindChip kind={kind} label={t(KIND_LABEL[kind] ?? KIND_LABEL.offline)} />
          </div>
          <div className="flex min-w-0 flex-wrap items-center gap-x-2 gap-y-0.5 text-sm">
            <span className="text-white/50">{t("platform.inGameNickname")}</span>
            <NicknameEditor shown={shown} editable={!authorised(s.identity)} onEditing={onEditing} />
          </div>
        </div>
      </div>
      <div className="ml-auto flex shrink-0 flex-wrap items-center gap-2" data-testid="account-header-buttons">
        {linkedMs ? (
          <Button size="sm" variant="sky" title={t("app.accounts.microsoftLogout")} onClick={() => void accounts.msLogout()} data-testid="ms-button">
            <MicrosoftMark size={12} />
            {t("app.accounts.linkedShort")}
          </Button>
        ) : (
          <Button size="sm" variant="secondary" disabled={waiting} loading={s.microsoft.busy} onClick={() => void accounts.signIns.startMicrosoft()} data-testid="ms-button">
            {!s.microsoft.busy && <MicrosoftMark size={12} />}
            Microsoft
          </Button>
        )}
        {linkedEly ? (
          <Button size="sm" variant="emerald" title={t("app.accounts.elyLogout")} onClick={() => void accounts.elyLogout()} data-testid="ely-button">
            <span className="font-black text-emerald-300">E</span>
            {t("app.accounts.linkedShort")}
          </Button>
        ) : (
          <Button size="sm" variant="secondary" disabled={waiting} loading={s.ely.busy} title={t("app.accounts.elyWaiting")} onClick={() => void accounts.signIns.startEly()} data-testid="ely-button">
            {!s.ely.busy && <span className="font-black text-emerald-400">E</span>}
            Ely.by
          </Button>
        )}
        <Button size="sm" variant="ghost" title={t("app.accounts.accountSettingsTitle")} aria-label={t("app.accounts.accountSettingsTitle")} onClick={openSettings} data-testid="account-settings">
          <Settings className="h-4 w-4" />
        </Button>
      </div>
    </div>
  );
}
