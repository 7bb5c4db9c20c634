// A room's status as a small coloured chip.
import { useT } from "../../shell/launcher-context";
import { statusLabel } from "../../state/rooms/room-texts";

const STATUS_TONES: Record<string, string> = { open: "bg-emerald-500/20 text-emerald-200", full: "bg-amber-500/20 text-amber-200", closed: "bg-white/10 text-white/50" };

export function RoomStatusChip({ status }: { status: string }) {
  const t = useT();
  return <span className={`shrink-0 rounded-full px-2 py-0.5 text-[10px] font-bold uppercase ${STATUS_TONES[status] ?? STATUS_TONES.closed}`}>{statusLabel(status, t)}</span>;
}
