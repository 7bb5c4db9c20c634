// The room view's world panel: the room's game (the owner picks it), then the owner's share
// block or the member's join block of the LAN tunnel.
import { useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { gameLabel } from "../../state/rooms/room-texts";
import { isOwner } from "../../state/rooms/rooms-store";
import type { Tunnel } from "../../state/rooms/tunnel";
import { Button } from "../../widgets/Button";
import { TextInput } from "../../widgets/TextInput";
import { useRooms } from "./rooms-context";
import { VersionFields } from "./VersionFields";
import { Panel } from "../../widgets/Panel";

function ShareBlock({ tunnel, ready }: { tunnel: Tunnel; ready: boolean }) {
  const t = useT();
  const { portText, sharing } = useStore(tunnel.state);
  return (
    <div className="flex flex-col gap-2" data-testid="room-share">
      <div className="flex items-end gap-2">
        <label className="flex w-40 flex-col gap-1">
          <span className="ui-caption">{t("rooms.lanPort")}</span>
          <TextInput value={portText} inputMode="numeric" clearable={false} onChange={(e) => tunnel.setPortText(e.target.value)} data-testid="room-lan-port" />
        </label>
        <Button variant={sharing ? "emerald" : "primary"} disabled={!ready} onClick={() => void tunnel.shareWorld()} data-testid="room-share-world">
          {t(sharing ? "rooms.shareWorldWaiting" : "rooms.shareWorld")}
        </Button>
      </div>
      <p className="text-xs text-white/55">{t("rooms.hostSteps")}</p>
    </div>
  );
}

function JoinBlock({ tunnel, ready, online }: { tunnel: Tunnel; ready: boolean; online: boolean }) {
  const t = useT();
  return (
    <div className="flex flex-col gap-2" data-testid="room-join-world-block">
      <Button variant="primary" disabled={!ready || !online} title={online ? undefined : t("rooms.joinWorldNeedsOnline")} onClick={() => void tunnel.joinWorld()} data-testid="room-join-world">
        {t("rooms.joinWorld")}
      </Button>
      {!online && <p className="text-xs text-amber-200/80">{t("rooms.joinWorldNeedsOnline")}</p>}
      <p className="text-xs text-white/55">{t("rooms.guestSteps")}</p>
    </div>
  );
}

export function RoomWorld({ online }: { online: boolean }) {
  const t = useT();
  const store = useRooms();
  const { selected: room, myId, busy } = useStore(store.state);
  const view = useStore(store.linkView);
  if (!room) return null;
  const owner = isOwner(room, myId);
  const ready = view.aggregate.status === "connected" && view.aggregate.channelOpen;
  const members = Math.max(room.members?.length ?? 0, room.member_count);
  const label = gameLabel(room);
  return (
    <Panel as="section" className="flex flex-col gap-3" data-testid="room-world">
      <h2 className="ui-section">{t("rooms.worldTitle")}</h2>
      <div className="flex flex-col gap-2 rounded-xl bg-white/[0.03] p-3" data-testid="room-game">
        <div className="ui-caption">{t("rooms.gameMetaTitle")}</div>
        {owner ? (
          <>
            <VersionFields choice={store.gameVersions} testId="room-game" />
            <Button size="sm" className="self-start" loading={busy.includes("game")} onClick={() => void store.saveGameMeta()} data-testid="room-game-save">
              {t("rooms.saveGameMeta")}
            </Button>
          </>
        ) : (
          <div className="text-sm font-semibold">{label ?? t("rooms.gameMetaUnknown")}</div>
        )}
      </div>
      {members < 2 ? (
        <p className="text-sm text-white/55">{t("rooms.waitForPeer")}</p>
      ) : !store.tunnel ? (
        <div className="flex flex-col gap-2">
          <Button variant="primary" className="self-start" disabled title={t("rooms.p2p.unavailable")} data-testid={owner ? "room-share-world" : "room-join-world"}>
            {t(owner ? "rooms.shareWorld" : "rooms.joinWorld")}
          </Button>
          <p className="text-xs text-amber-200/80" data-testid="room-p2p-unavailable-hint">
            {t("rooms.p2p.unavailable")}
          </p>
        </div>
      ) : owner ? (
        <ShareBlock tunnel={store.tunnel} ready={ready} />
      ) : (
        <JoinBlock tunnel={store.tunnel} ready={ready} online={online} />
      )}
    </Panel>
  );
}
