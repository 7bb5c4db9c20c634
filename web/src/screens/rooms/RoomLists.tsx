// The lists view: the join form, own rooms and the friends' rooms the user may see.
import { DoorOpen } from "lucide-react";
import { visibleTo, type Room } from "../../api/room-records";
import { useT } from "../../shell/launcher-context";
import { sessionTimeText } from "../../state/online/times";
import { useSelected, useStore } from "../../state/react";
import { gameLabel, roomName, shortId, visibilityLabel } from "../../state/rooms/room-texts";
import { isOwner } from "../../state/rooms/rooms-store";
import { Button } from "../../widgets/Button";
import { EmptyState } from "../../widgets/EmptyState";
import { TextInput } from "../../widgets/TextInput";
import { MemberAvatars } from "../../widgets/social/MemberAvatars";
import { PersonAvatar } from "../../widgets/social/PersonAvatar";
import { RoomStatusChip } from "../../widgets/social/RoomStatusChip";
import { useRooms } from "./rooms-context";
import { ListRowSkeleton } from "../../widgets/Skeletons";
import { ListNotice } from "../../widgets/social/ListNotice";

function JoinForm() {
  const t = useT();
  const store = useRooms();
  const { joinText, joinPassword, busy } = useStore(store.state);
  const enter = (e: React.KeyboardEvent) => e.key === "Enter" && void store.join();
  return (
    <section className="glass-panel flex flex-col gap-2 p-4" data-testid="room-join-form">
      <p className="text-xs text-white/55">{t("rooms.joinHint")}</p>
      <div className="flex gap-2">
        <TextInput value={joinText} placeholder={t("rooms.joinIdPlaceholder")} onChange={(e) => store.setJoinText(e.target.value)} onKeyDown={enter} data-testid="room-join-text" />
        <TextInput type="password" value={joinPassword} placeholder={t("rooms.joinPasswordPlaceholder")} onChange={(e) => store.setJoinPassword(e.target.value)} onKeyDown={enter} data-testid="room-join-password" />
        <Button variant="primary" disabled={!joinText.trim() && !joinPassword.trim()} loading={busy.includes("join:form")} loadingLabel={t("rooms.joining")} onClick={() => void store.join()} data-testid="room-join-submit">
          {t("rooms.join")}
        </Button>
      </div>
    </section>
  );
}

function OwnRow({ room }: { room: Room }) {
  const t = useT();
  const store = useRooms();
  const { myId } = useStore(store.state);
  const game = gameLabel(room);
  const parts = [t("rooms.players", { count: room.member_count, max: room.max_players }), visibilityLabel(room.visibility, t), t(isOwner(room, myId) ? "rooms.youOwner" : "rooms.youMember"), ...(game ? [game] : [])];
  return (
    <button type="button" className="flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left transition-colors hover:bg-white/5" onClick={() => store.select(room)} data-testid="own-room">
      <MemberAvatars members={room.members ?? []} size={28} limit={3} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-semibold" title={roomName(room)} data-tip-overflow>{roomName(room)}</div>
        <div className="truncate text-xs text-white/50" title={parts.join(" · ")} data-tip-overflow>{parts.join(" · ")}</div>
      </div>
      <RoomStatusChip status={room.status} />
    </button>
  );
}

function FriendRow({ room }: { room: Room }) {
  const t = useT();
  const store = useRooms();
  const { friends, busy } = useStore(store.state);
  const owner = friends.find((f) => f.user_id === room.owner_user_id) ?? room.members?.find((m) => m.user_id === room.owner_user_id);
  const nick = owner?.nickname || shortId(room.owner_user_id);
  const game = gameLabel(room);
  const session = useSelected(store.now, (now) => sessionTimeText(room.session_started_at, now, t));
  const parts = [t("rooms.ownedBy", { nick }), t("rooms.players", { count: room.member_count, max: room.max_players }), ...(game ? [game] : []), ...(session ? [session] : [])];
  return (
    <div className="flex items-center gap-3 rounded-xl px-3 py-2.5" data-testid="friends-room">
      <PersonAvatar person={owner ?? { nickname: nick }} size={32} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-semibold" title={room.name?.trim() || nick} data-tip-overflow>{room.name?.trim() || nick}</div>
        <div className="truncate text-xs text-white/50" title={parts.join(" · ")} data-tip-overflow>{parts.join(" · ")}</div>
      </div>
      <RoomStatusChip status={room.status} />
      <Button size="sm" variant="sky" disabled={room.status !== "open"} loading={busy.includes(`join:${room.id}`)} loadingLabel={t("rooms.joining")} onClick={() => void store.join(room.id)}>
        {t("rooms.joinFriendRoom")}
      </Button>
    </div>
  );
}

export function RoomLists() {
  const t = useT();
  const store = useRooms();
  const s = useStore(store.state);
  const friendsRooms = s.friendsRooms.filter((r) => visibleTo(r, s.myId));
  return (
    <div className="flex min-h-0 flex-col gap-3">
      {s.joinOpen && <JoinForm />}
      <ListNotice waiting={s.waiting} failure={s.failure} shownLastKnown={s.own.length + friendsRooms.length > 0} onStop={() => store.stopLoading()} onRetry={() => void store.reload()} />
      <div className="grid min-h-0 flex-1 grid-cols-2 gap-3">
        <section className="glass-panel flex min-h-0 flex-col gap-1 overflow-y-auto p-4" data-testid="own-rooms">
          <h2 className="ui-section mb-1">
            {t("rooms.yourRooms")} · {s.own.length}
          </h2>
          {s.loading && s.own.length === 0 ? (
            <div aria-busy className="flex flex-col gap-1">
              <ListRowSkeleton />
              <ListRowSkeleton />
            </div>
          ) : s.own.length === 0 && s.failure ? (
            // A list that did not load is not an empty one: the notice above says so.
            <p className="text-sm text-white/45">{t("rooms.listUnknown")}</p>
          ) : s.own.length === 0 ? (
            <EmptyState
              compact
              icon={<DoorOpen className="h-6 w-6 text-white/60" />}
              title={t("rooms.emptyTitle")}
              description={t("rooms.emptyBody")}
              action={
                <Button variant="primary" onClick={() => store.openCreate()}>
                  {t("rooms.emptyCreateCta")}
                </Button>
              }
            />
          ) : (
            s.own.map((room) => <OwnRow key={room.id} room={room} />)
          )}
        </section>
        <section className="glass-panel flex min-h-0 flex-col gap-1 overflow-y-auto p-4" data-testid="friends-rooms-list">
          <h2 className="ui-section mb-1">
            {t("rooms.friendsRooms")} · {friendsRooms.length}
          </h2>
          {friendsRooms.length === 0 ? <p className="text-sm text-white/45">{t(s.failure ? "rooms.listUnknown" : "rooms.noFriendsRooms")}</p> : friendsRooms.map((room) => <FriendRow key={room.id} room={room} />)}
        </section>
      </div>
    </div>
  );
}
