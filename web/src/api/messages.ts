// Incoming socket messages as the screens receive them: JSON objects with a text `type` and an
// object `payload`; presence and room updates are reduced to the fields the page reads.
import { asBoolean, isRecord, lenientBoolean, number, pick, text, type Raw } from "./fields";
import { normalizePresence } from "./presence-records";
import { normalizeRoom, sessionStart } from "./room-records";

export interface WireMessage {
  type: string;
  payload: Raw;
}

function roomUpdate(payload: Raw): Raw | null {
  const room = normalizeRoom(payload);
  if (room) {
    return {
      room_id: room.id,
      status: room.status,
      member_count: room.member_count,
      name: room.name,
      visibility: room.visibility,
      invite_only: room.invite_only,
      session_started_at: room.session_started_at,
    };
  }
  const roomId = text(payload, "room_id", "roomId");
  const status = text(payload, "status");
  const count = number(payload, "member_count", "memberCount");
  if (roomId === null || status === null || count === null) return null;
  const privateFlag = lenientBoolean(payload, "is_private");
  return {
    room_id: roomId,
    status,
    member_count: count,
    name: text(payload, "name", "room_name", "roomName"),
    visibility: text(payload, "visibility", "room_visibility", "roomVisibility") ?? (privateFlag === null ? null : privateFlag ? "private" : "public"),
    invite_only: pick(payload, ["invite_only", "inviteOnly"], asBoolean) ?? lenientBoolean(payload, "private"),
    session_started_at: sessionStart(payload),
  };
}

// Null for anything the screens should not see (not an object, no type, an invalid update).
export function normalizeIncoming(value: unknown): WireMessage | null {
  if (!isRecord(value) || typeof value.type !== "string") return null;
  const payload = isRecord(value.payload) ? value.payload : {};
  if (value.type === "presence_updated") {
    const presence = normalizePresence(payload.presence ?? payload);
    return presence ? { type: value.type, payload: { presence } } : null;
  }
  if (value.type === "room_updated") {
    const update = roomUpdate(payload);
    return update ? { type: value.type, payload: update } : null;
  }
  return value as unknown as WireMessage;
}
