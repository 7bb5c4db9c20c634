// The friends screen's side column: incoming requests and the rooms friends play in.
import { Check, X } from "lucide-react";
import type { Room } from "../../api/room-records";
import { useT } from "../../shell/launcher-context";
import { friendsView, roomOwnerNickname, roomTitle } from "../../state/online/friends";
import { lastSeenText, sessionTimeText } from "../../state/online/times";
import { useSelected, useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { MemberAvatars } from "../../widgets/social/MemberAvatars";
import { NicknameLine } from "../../widgets/social/NicknameLine";
import { PersonAvatar } from "../../widgets/social/PersonAvatar";
import { RoomStatusChip } from "../../widgets/social/RoomStatusChip";
import { useFriends } from "./friends-context";
import { Panel } from "../../widgets/Panel";


// How long ago a request came, rendered on its own as the screen's clock moves.
function RequestAge({ at, language }: { at: string; language: string }) {
  const t = useT();
  const store = useFriends();
  return <div className="text-xs text-white/45">{useSelected(store.now, (now) => lastSeenText(at, language, now, t))}</div>;
}

function Requests({ language }: { language: string }) {
  const t = useT();
  const store = useFriends();
  const { requests, busy } = useStore(store.state);
  return (
    <Panel as="section" className="flex flex-col gap-2" data-testid="friend-requests">
      <h2 className="ui-section">{requests.length ? t("friends.incomingCount", { count: requests.length }) : t("friends.incomingTitle")}</h2>
      {requests.length === 0 ? (
        <p className="text-sm text-white/45">{t("friends.noIncoming")}</p>
      ) : (
        requests.map((r) => (
          <div key={r.request_id} className="flex items-center gap-3 rounded-xl bg-white/[0.03] px-2.5 py-2" data-testid="friend-request">
            <PersonAvatar person={{ nickname: r.from_nickname, ely_username: r.from_ely_username, mc_uuid: r.from_mc_uuid }} size={34} />
            <div className="min-w-0 flex-1">
              <NicknameLine nickname={r.from_nickname} sponsor={r.from_is_sponsor} badgeTitle={t("common.sponsor")} className="text-sm font-semibold" />
              {r.created_at && <RequestAge at={r.created_at} language={language} />}
            </div>
            <Button size="sm" variant="emerald" title={t("friends.accept")} loading={busy.includes(`accept:${r.request_id}`)} onClick={() => void store.accept(r)}>
              <Check className="h-3.5 w-3.5" />
              {t("friends.accept")}
            </Button>
            <Button size="sm" variant="ghost" title={t("friends.reject")} aria-label={t("friends.reject")} loading={busy.includes(`reject:${r.request_id}`)} onClick={() => void store.reject(r)}>
              <X className="h-3.5 w-3.5" />
            </Button>
          </div>
        ))
      )}
    </Panel>
  );
}

function RoomCard({ room }: { room: Room }) {
  const t = useT();
  const store = useFriends();
  const { friends, busy } = useStore(store.state);
  const owner = friends.find((f) => f.user_id === room.owner_user_id) ?? room.members?.find((m) => m.user_id === room.owner_user_id);
  const session = useSelected(store.now, (now) => sessionTimeText(room.session_started_at, now, t));
  return (
    <div className="flex flex-col gap-2 rounded-xl bg-white/[0.03] p-3" data-testid="friend-room">
      <div className="flex items-center gap-2.5">
        <PersonAvatar person={owner ?? { nickname: roomOwnerNickname(room, friends) }} size={34} />
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-semibold" title={roomTitle(room, friends)} data-tip-overflow>{roomTitle(room, friends)}</div>
          <div className="truncate text-xs text-white/45">{t("rooms.ownedBy", { nick: roomOwnerNickname(room, friends) })}</div>
        </div>
        <RoomStatusChip status={room.status} />
      </div>
      <div className="flex items-center gap-2 text-xs text-white/60">
        <MemberAvatars members={room.members ?? []} size={22} />
        <span className="tabular-nums">{t("rooms.players", { count: room.member_count, max: room.max_players })}</span>
        {session && (
          <span className="truncate">
            · {t("rooms.sessionPlaytimeLabel")} {session}
          </span>
        )}
        <Button size="sm" variant="sky" className="ml-auto" disabled={room.status !== "open"} loading={busy.includes(`join:${room.id}`)} onClick={() => void store.join(room)}>
          {t("rooms.joinFriendRoom")}
        </Button>
      </div>
    </div>
  );
}

export function FriendsSide({ language }: { language: string }) {
  const t = useT();
  const store = useFriends();
  const s = useStore(store.state);
  const { visibleRooms } = friendsView(s);
  return (
    <div className="flex min-h-0 flex-col gap-3 overflow-y-auto">
      <Requests language={language} />
      <Panel as="section" className="flex flex-col gap-2" data-testid="friends-rooms">
        <h2 className="ui-section">{t("friends.openRooms")}</h2>
        {visibleRooms.length === 0 ? <p className="text-sm text-white/45">{t("rooms.noFriendsRooms")}</p> : visibleRooms.map((room) => <RoomCard key={room.id} room={room} />)}
      </Panel>
    </div>
  );
}
