// The friends tab: a sign-in gate while signed out; signed in, the figures, the friends list
// with live presence, incoming requests and friends' rooms.
import { RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import type { Friend } from "../../api/social";
import { useLauncher, useT } from "../../shell/launcher-context";
import { FriendsStore, friendsView, type FriendRow } from "../../state/online/friends";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { SignInPrompt } from "../../widgets/SignInPrompt";
import { Modal } from "../../widgets/Modal";
import { LiveUpdatesNotice } from "../../widgets/social/LiveUpdatesNotice";
import { StatCard } from "../../widgets/social/StatCard";
import { ProfileCard, type ProfileSeed } from "../online/ProfileCard";
import { FriendsContext } from "./friends-context";
import { FriendList } from "./FriendList";
import { FriendsSide } from "./FriendsSide";

function Stats({ store }: { store: FriendsStore }) {
  const t = useT();
  const s = useStore(store.state);
  const view = friendsView(s);
  const total = s.friends.length;
  return (
    <div className="grid grid-cols-4 gap-3">
      <StatCard label={t("friends.statFriends")} value={total} hint={t("friends.statFriendsHint")} />
      <StatCard
        label={t("friends.statOnline")}
        // Presence that did not load is not a count of nobody.
        value={view.unknownTotal && !view.onlineTotal ? "—" : view.onlineTotal}
        hint={view.unknownTotal ? t("friends.unknownSection") : t("friends.friendsOnline", { online: view.onlineTotal, total })}
        accent="emerald"
      />
      <StatCard label={t("friends.statRequests")} value={s.requests.length} hint={s.requests.length ? t("friends.incomingCount", { count: s.requests.length }) : t("friends.noIncoming")} accent="amber" />
      <StatCard label={t("friends.statRooms")} value={view.visibleRooms.length} hint={t("friends.statRoomsHint")} accent="sky" />
    </div>
  );
}

export function FriendsScreen() {
  const launcher = useLauncher();
  const t = useT();
  const { language } = useStore(launcher.settings.state);
  const [store] = useState(
    () =>
      new FriendsStore(launcher.online, launcher.deps, {
        notify: (kind, key, values) => launcher.notify(kind, key, values),
        notifyFailure: (failure) => launcher.notifications.show("error", launcher.t(failure.key), { detail: failure.detail }),
        openRooms: () => launcher.setTab("rooms"),
      }),
  );
  useEffect(() => store.mount(), [store]);
  const s = useStore(store.state);
  const [profile, setProfile] = useState<ProfileSeed | null>(null);
  const [removing, setRemoving] = useState<Friend | null>(null);
  const openProfile = (row: FriendRow) => setProfile({ ...row.friend, online: row.online });
  const friendIds = new Set(s.friends.map((f) => f.user_id));
  return (
    <FriendsContext.Provider value={store}>
      <div className="flex h-full min-h-0 flex-col gap-4 pb-1" data-testid="screen-friends">
        <header className="flex items-end justify-between gap-4">
          <div className="min-w-0">
            <h1 className="ui-title">{t("app.sidebar.friends")}</h1>
            <p className="ui-subtitle truncate">{s.auth === "signed-out" ? t("friends.subtitleSignedOut") : t("friends.subtitleSignedIn")}</p>
            {s.auth === "signed-in" && <LiveUpdatesNotice />}
          </div>
          {s.auth === "signed-in" && (
            <Button size="sm" loading={s.busy.includes("refresh")} onClick={() => void store.refresh()} data-testid="friends-refresh">
              <RefreshCw className="h-3.5 w-3.5" />
              {t("friends.refresh")}
            </Button>
          )}
        </header>
        {s.auth === "signed-out" ? (
          <SignInPrompt title={t("friends.authGateTitle")} description={t("friends.authGateBody")} buttonLabel={t("common.goToAccounts")} onSignIn={() => launcher.setTab("accounts")} testId="friends-gate" />
        ) : s.auth === "signed-in" ? (
          <>
            <Stats store={store} />
            <div className="grid min-h-0 flex-1 grid-cols-[minmax(0,1.65fr)_minmax(0,1fr)] gap-3">
              <FriendList language={language} onOpen={openProfile} onRemove={(row) => setRemoving(row.friend)} />
              <FriendsSide language={language} />
            </div>
          </>
        ) : (
          <div className="flex flex-1 items-center justify-center text-white/50">{t("common.loading")}</div>
        )}
      </div>
      {profile && (
        <ProfileCard
          language={language}
          seed={profile}
          onClose={() => setProfile(null)}
          viewerId={s.myId}
          isFriend={friendIds.has(profile.user_id)}
          notify={(kind, message, detail) => launcher.notifications.show(kind, message, { detail })}
          onRequestSent={() => void store.reload()}
        />
      )}
      <Modal
        open={removing !== null}
        title={t("friends.remove")}
        onClose={() => setRemoving(null)}
        closeLabel={t("common.close")}
        footer={
          <>
            <Button variant="ghost" onClick={() => setRemoving(null)}>
              {t("common.no")}
            </Button>
            <Button
              variant="danger"
              onClick={() => {
                const friend = removing;
                setRemoving(null);
                if (friend) void store.remove(friend);
              }}
              data-testid="friend-remove-confirm"
            >
              {t("common.yes")}
            </Button>
          </>
        }
      >
        <p className="text-sm text-white/80">{removing ? t("friends.removeConfirm", { nick: removing.nickname }) : ""}</p>
      </Modal>
    </FriendsContext.Provider>
  );
}
