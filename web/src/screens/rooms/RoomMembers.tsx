// The room view's members (with kicking and friend requests) and the owner's invitations.
import { UserPlus } from "lucide-react";
import type { RoomMember } from "../../api/room-records";
import { useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { isOwner } from "../../state/rooms/rooms-store";
import { Button } from "../../widgets/Button";
import { TextInput } from "../../widgets/TextInput";
import { NicknameLine } from "../../widgets/social/NicknameLine";
import { PersonAvatar } from "../../widgets/social/PersonAvatar";
import { useRooms } from "./rooms-context";
import { Panel } from "../../widgets/Panel";

export function RoomMembers({ onOpen }: { onOpen(member: RoomMember): void }) {
  const t = useT();
  const store = useRooms();
  const { selected: room, myId, friends, busy } = useStore(store.state);
  if (!room) return null;
  const members = room.members ?? [];
  const owner = isOwner(room, myId);
  const friendIds = new Set(friends.map((f) => f.user_id));
  return (
    <Panel as="section" className="flex flex-col gap-2" data-testid="room-members">
      <h2 className="ui-section">
        {t("rooms.membersTitle")} · {members.length}
      </h2>
      <div className="flex max-h-[13rem] flex-col gap-1 overflow-y-auto">
        {members.map((m) => {
          const role = t(m.user_id === room.owner_user_id || m.role === "owner" ? "rooms.role.owner" : "rooms.role.member");
          const presence = m.online === undefined ? "" : ` · ${t(m.online ? "rooms.memberOnline" : "rooms.memberOffline")}`;
          return (
            <div key={m.user_id} className="flex items-center gap-2.5 rounded-xl px-2 py-1.5 hover:bg-white/5" data-testid="room-member">
              <button type="button" className="flex min-w-0 flex-1 items-center gap-2.5 text-left" onClick={() => onOpen(m)}>
                <PersonAvatar person={m} size={32} />
                <div className="min-w-0">
                  <NicknameLine nickname={m.nickname} sponsor={m.is_sponsor} badgeTitle={t("common.sponsor")} className="text-sm font-semibold" />
                  <div className="text-xs text-white/50">
                    {role}
                    {presence}
                  </div>
                </div>
              </button>
              {m.user_id !== myId && !friendIds.has(m.user_id) && (
                <Button size="sm" variant="ghost" title={t("friends.add")} loading={busy.includes(`friend:${m.nickname}`)} onClick={() => void store.addFriend(m.nickname)}>
                  <UserPlus className="h-3.5 w-3.5" />
                  {t("friends.add")}
                </Button>
              )}
              {owner && m.user_id !== room.owner_user_id && (
                <Button size="sm" variant="danger" loading={busy.includes(`kick:${m.user_id}`)} onClick={() => void store.kick(m.user_id)} data-testid="room-kick">
                  {t("rooms.kick")}
                </Button>
              )}
            </div>
          );
        })}
      </div>
    </Panel>
  );
}

export function RoomInvites() {
  const t = useT();
  const store = useRooms();
  const { selected: room, friends, inviteNickname, busy } = useStore(store.state);
  if (!room) return null;
  const memberIds = new Set((room.members ?? []).map((m) => m.user_id));
  const invitable = friends.filter((f) => !memberIds.has(f.user_id));
  return (
    <Panel as="section" className="flex flex-col gap-2" data-testid="room-invites">
      <h2 className="ui-section">{t("rooms.inviteTitle")}</h2>
      {invitable.length === 0 ? (
        <p className="text-sm text-white/45">{t("rooms.inviteEmpty")}</p>
      ) : (
        invitable.map((f) => (
          <div key={f.user_id} className="flex items-center gap-2.5" data-testid="room-invite-friend">
            <PersonAvatar person={f} size={28} />
            <span className="min-w-0 flex-1 truncate text-sm" title={f.nickname} data-tip-overflow>{f.nickname}</span>
            <Button size="sm" variant="sky" loading={busy.includes(`invite:${f.nickname.trim()}`)} onClick={() => void store.invite(f.nickname)}>
              {t("rooms.invite")}
            </Button>
          </div>
        ))
      )}
      <div className="flex gap-2">
        <TextInput value={inviteNickname} placeholder={t("rooms.inviteNicknamePlaceholder")} onChange={(e) => store.setInviteNickname(e.target.value)} onKeyDown={(e) => e.key === "Enter" && void store.invite(inviteNickname, true)} data-testid="room-invite-nickname" />
        <Button variant="sky" loading={busy.includes(`invite:${inviteNickname.trim()}`)} onClick={() => void store.invite(inviteNickname, true)} data-testid="room-invite-submit">
          {t("rooms.invite")}
        </Button>
      </div>
    </Panel>
  );
}
