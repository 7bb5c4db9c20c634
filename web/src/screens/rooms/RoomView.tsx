// The room view: header with the room's line and copy buttons, the status panel, the world
// panel, members and (for the owner) invitations.
import { ArrowLeft, Copy, RefreshCw } from "lucide-react";
import { useState } from "react";
import type { RoomMember } from "../../api/room-records";
import { useLauncher, useT } from "../../shell/launcher-context";
import { sessionTimeText } from "../../state/online/times";
import { useSelected, useStore } from "../../state/react";
import { gameLabel, linkStatusText, roomName, shortId, visibilityLabel } from "../../state/rooms/room-texts";
import { isOwner } from "../../state/rooms/rooms-store";
import { Button } from "../../widgets/Button";
import { Modal } from "../../widgets/Modal";
import { RoomStatusChip } from "../../widgets/social/RoomStatusChip";
import { ProfileCard, type ProfileSeed } from "../online/ProfileCard";
import { RoomInvites, RoomMembers } from "./RoomMembers";
import { RoomWorld } from "./RoomWorld";
import { useRooms } from "./rooms-context";

const ACCOUNT_KEYS: Record<string, string> = { microsoft: "rooms.mcOnlineMicrosoft", ely: "rooms.mcOnlineEly" };

function StatusPanel({ accountKind }: { accountKind: string }) {
  const t = useT();
  const store = useRooms();
  const { selected: room } = useStore(store.state);
  const view = useStore(store.linkView);
  const gaveUp = useStore(store.linkGaveUp);
  const bridge = useStore(store.tunnelState);
  if (!room) return null;
  const online = accountKind in ACCOUNT_KEYS;
  const members = Math.max(room.members?.length ?? 0, room.member_count);
  return (
    <section className="glass-panel flex flex-col gap-2 p-4 text-sm" data-testid="room-status">
      <div className="flex items-center gap-2">
        <span className="text-white/55">{t("rooms.mcAccount")}:</span>
        <span className={online ? "font-semibold text-emerald-300" : "font-semibold text-white/70"}>{t(ACCOUNT_KEYS[accountKind] ?? "rooms.mcOffline")}</span>
      </div>
      {!online && <p className="text-xs text-amber-200/80">{t("rooms.mcOfflineHint")}</p>}
      <div className="flex items-center gap-2">
        <span className="text-white/55">{t("rooms.p2pLabel")}:</span>
        <span className="font-semibold" data-testid="room-link-status">
          {store.peerAvailable ? linkStatusText(room, view, t, gaveUp) : t("rooms.p2p.unavailable")}
        </span>
        {store.peerAvailable && members >= 2 && (
          <Button size="sm" variant="ghost" className="ml-auto" onClick={() => store.reconnect()} data-testid="room-reconnect">
            <RefreshCw className="h-3.5 w-3.5" />
            {t("rooms.p2pReconnect")}
          </Button>
        )}
      </div>
      {store.tunnel && (
        <div className="flex items-center gap-2 text-xs">
          <span className="text-white/55">{t("rooms.bridgeLabel")}:</span>
          <span data-testid="room-bridge-status">{bridge.bridgeStatus}</span>
        </div>
      )}
    </section>
  );
}

// The session's playtime in the room's line, rendered on its own as the screen's clock moves.
function SessionTime({ startedAt }: { startedAt: string | null | undefined }) {
  const t = useT();
  const store = useRooms();
  const session = useSelected(store.now, (now) => sessionTimeText(startedAt, now, t));
  if (!session) return null;
  return (
    <>
      ·
      <span>
        {t("rooms.sessionPlaytimeLabel")} {session}
      </span>
    </>
  );
}

export function RoomView({ accountKind, language }: { accountKind: string; language: string }) {
  const launcher = useLauncher();
  const t = useT();
  const store = useRooms();
  const s = useStore(store.state);
  useStore(store.tunnelState);
  const [profile, setProfile] = useState<ProfileSeed | null>(null);
  const [closing, setClosing] = useState(false);
  const room = s.selected;
  if (!room) return null;
  const owner = isOwner(room, s.myId);
  const game = gameLabel(room);
  const address = store.tunnel?.connectAddress(s.lanIp) ?? null;
  const code = owner && room.visibility === "private" ? room.join_code?.trim() : null;
  // Everyone in the room but its host, by the longer of the two counts the server gives.
  const guests = Math.max(0, Math.max(room.members?.length ?? 0, room.member_count) - 1);
  const openMember = (m: RoomMember) => setProfile({ user_id: m.user_id, nickname: m.nickname, is_sponsor: m.is_sponsor, ely_username: m.ely_username, mc_uuid: m.mc_uuid, online: m.online });
  return (
    <div className="flex min-h-0 flex-col gap-3" data-testid="room-view">
      <div className="glass-panel flex flex-col gap-2 p-4">
        <div className="flex items-center gap-3">
          <Button size="sm" variant="ghost" onClick={() => (setProfile(null), store.back())} data-testid="room-back">
            <ArrowLeft className="h-3.5 w-3.5" />
            {t("rooms.backToList")}
          </Button>
          <h2 className="min-w-0 truncate text-lg font-bold" data-testid="room-title">
            {roomName(room)}
          </h2>
          <RoomStatusChip status={room.status} />
          <span className="rounded-full bg-white/10 px-2 py-0.5 text-[10px] font-bold uppercase text-white/70">{t(owner ? "rooms.youOwner" : "rooms.youMember")}</span>
          <div className="ml-auto flex items-center gap-2">
            {address && (
              <Button size="sm" variant="sky" title={t("rooms.connectAddressHint")} onClick={() => void store.copy(address, "rooms.connectAddressCopied")} data-testid="room-connect-address">
                <Copy className="h-3.5 w-3.5" />
                {address}
              </Button>
            )}
            <Button size="sm" onClick={() => void store.copy(room.id, "rooms.idCopied")} data-testid="room-copy-id">
              <Copy className="h-3.5 w-3.5" />
              {t("rooms.copyId")}
            </Button>
            {code && (
              <Button size="sm" onClick={() => void store.copy(code, "rooms.passwordCopied")} data-testid="room-copy-code">
                {`${t("rooms.passwordLabel")}: ${code}`}
              </Button>
            )}
            {owner ? (
              <Button
                size="sm"
                variant="danger"
                loading={s.busy.includes("close")}
                // Guests inside would be sent out: that is asked first.
                onClick={() => (guests > 0 ? setClosing(true) : void store.close())}
                data-testid="room-close"
              >
                {t("rooms.close")}
              </Button>
            ) : (
              <Button size="sm" variant="danger" loading={s.busy.includes("leave")} onClick={() => void store.leave()} data-testid="room-leave">
                {t("rooms.leave")}
              </Button>
            )}
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-x-2 text-xs text-white/55" data-testid="room-line">
          <span>{t("rooms.players", { count: room.member_count, max: room.max_players })}</span>·<span>{visibilityLabel(room.visibility, t)}</span>·<span>{shortId(room.id)}</span>
          {game && (
            <>
              ·<span>{game}</span>
            </>
          )}
          <SessionTime startedAt={s.session?.started_at ?? room.session_started_at} />
        </div>
      </div>
      <div className="grid min-h-0 grid-cols-[minmax(0,1.3fr)_minmax(0,1fr)] gap-3">
        <div className="flex min-h-0 flex-col gap-3">
          <StatusPanel accountKind={accountKind} />
          <RoomWorld online={accountKind in ACCOUNT_KEYS} />
        </div>
        <div className="flex min-h-0 flex-col gap-3 overflow-y-auto">
          <RoomMembers onOpen={openMember} />
          {owner && <RoomInvites />}
        </div>
      </div>
      <Modal
        open={closing}
        title={t("rooms.closeConfirmTitle")}
        onClose={() => setClosing(false)}
        footer={
          <>
            <Button variant="ghost" onClick={() => setClosing(false)}>
              {t("common.no")}
            </Button>
            <Button
              variant="danger"
              onClick={() => {
                setClosing(false);
                void store.close();
              }}
              data-testid="room-close-confirm"
            >
              {t("rooms.close")}
            </Button>
          </>
        }
      >
        <p className="text-sm text-white/80">{t("rooms.closeConfirmBody", { count: guests })}</p>
      </Modal>
      {profile && (
        <ProfileCard
          language={language}
          seed={profile}
          onClose={() => setProfile(null)}
          viewerId={s.myId}
          isFriend={s.friends.some((f) => f.user_id === profile.user_id)}
          notify={(kind, message, detail) => launcher.notifications.show(kind, message, { detail })}
          onRequestSent={() => void store.reload()}
        />
      )}
    </div>
  );
}
