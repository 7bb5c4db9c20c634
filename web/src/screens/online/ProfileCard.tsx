// A platform user's card over the page: their head, online state, Ely.by name, 3D skin, a
// friend request, and their achievements.
import { useEffect, useState } from "react";
import { fetchUser, type UserRecord } from "../../api/account";
import { sendFriendRequest } from "../../api/social";
import { useLauncher, useT } from "../../shell/launcher-context";
import type { NotificationKind } from "../../state/notifications";
import { Button } from "../../widgets/Button";
import { Modal } from "../../widgets/Modal";
import { NicknameLine } from "../../widgets/social/NicknameLine";
import { PersonAvatar } from "../../widgets/social/PersonAvatar";
import { SkinViewer } from "../../widgets/skin-viewer/SkinViewer";
import { AchievementsBlock } from "./AchievementsBlock";
import { onlineFailure, type OnlineFailure } from "../../state/online/online-failure";
import { MessageLines } from "../../widgets/MessageLines";

export interface ProfileSeed {
  user_id: string;
  nickname: string;
  is_sponsor?: boolean;
  ely_username?: string | null;
  mc_uuid?: string | null;
  online?: boolean;
}

export interface ProfileCardProps {
  language: string;
  seed: ProfileSeed;
  onClose(): void;
  viewerId?: string;
  isFriend?: boolean;
  // `detail`: the reason beneath a failure's own words.
  notify(kind: NotificationKind, message: string, detail?: string): void;
  onRequestSent?(): void;
}

export function ProfileCard({ language, seed, onClose, viewerId, isFriend, notify, onRequestSent }: ProfileCardProps) {
  const launcher = useLauncher();
  const t = useT();
  const [user, setUser] = useState<UserRecord | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<OnlineFailure | null>(null);
  const [pending, setPending] = useState(false);
  const [sending, setSending] = useState(false);
  useEffect(() => {
    let live = true;
    setUser(null);
    setError(null);
    setLoading(true);
    setPending(false);
    fetchUser(launcher.online.api, seed.user_id)
      .then((u) => live && setUser(u ?? null))
      .catch((e) => live && setError(onlineFailure(e)))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [launcher, seed.user_id]);
  const nickname = user?.nickname ?? seed.nickname;
  const person = {
    nickname,
    is_sponsor: user?.is_sponsor ?? seed.is_sponsor,
    ely_username: user?.ely_username !== undefined ? user.ely_username : seed.ely_username,
    mc_uuid: user?.mc_uuid !== undefined ? user.mc_uuid : seed.mc_uuid,
  };
  const addFriend = async () => {
    setSending(true);
    try {
      const { alreadyExists } = await sendFriendRequest(launcher.online.api, nickname.trim());
      setPending(true);
      notify(alreadyExists ? "info" : "success", t(alreadyExists ? "friends.toast.requestExists" : "friends.toast.requestSent"));
      onRequestSent?.();
    } catch (e) {
      const failure = onlineFailure(e);
      notify("error", t(failure.key), failure.detail);
    } finally {
      setSending(false);
    }
  };
  const showRequest = !!viewerId && viewerId !== seed.user_id;
  return (
    <Modal open title={t("friends.profileTitle")} onClose={onClose} closeLabel={t("common.close")} widthClass="w-[min(96vw,34rem)]">
      <div className="flex flex-col gap-4" data-testid="profile-card">
        {error && <MessageLines className="text-sm text-red-300" message={t(error.key)} detail={error.detail} />}
        <div className="flex items-center gap-4">
          <PersonAvatar person={person} size={96} />
          <div className="min-w-0 flex-1">
            <NicknameLine nickname={nickname} sponsor={person.is_sponsor} badgeTitle={t("common.sponsor")} className="text-lg font-bold" />
            {seed.online !== undefined ? (
              <div className={`mt-1 flex items-center gap-1.5 text-sm ${seed.online ? "text-emerald-200" : "text-white/50"}`}>
                <span className={`h-2.5 w-2.5 rounded-full ${seed.online ? "bg-emerald-400" : "bg-white/30"}`} />
                {t(seed.online ? "friends.online" : "friends.offline")}
              </div>
            ) : (
              loading && <div className="mt-1 text-sm text-white/50">{t("common.loading")}</div>
            )}
            {person.ely_username && <div className="mt-0.5 truncate text-xs text-white/50">Ely.by · {person.ely_username}</div>}
          </div>
        </div>
        <SkinViewer
          key={[seed.user_id, person.ely_username ?? "", person.mc_uuid ?? ""].join("\n")}
          profile={person}
          username={nickname}
          showTools={false}
          frameClassName="glass-inset h-[280px]"
        />
        {showRequest && (
          <div className="text-sm" data-testid="profile-friend-request">
            {isFriend ? (
              <span className="text-emerald-200">{t("friends.alreadyFriends")}</span>
            ) : pending ? (
              <span className="text-white/70">{t("friends.toast.requestSent")}</span>
            ) : (
              <Button variant="primary" size="sm" loading={sending} onClick={() => void addFriend()}>
                {t("friends.addFriend")}
              </Button>
            )}
          </div>
        )}
        <AchievementsBlock language={language} userId={seed.user_id} compact frameClassName="glass-inset p-3" />
      </div>
    </Modal>
  );
}
