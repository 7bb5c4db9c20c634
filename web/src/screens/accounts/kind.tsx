// How an account's kind shows: its label key and the colours of its chip.
export const KIND_LABEL: Record<string, string> = {
  microsoft: "app.accounts.kindMicrosoft",
  ely: "app.accounts.kindEly",
  offline: "app.accounts.kindOffline",
};

export const KIND_CHIP: Record<string, string> = {
  microsoft: "bg-sky-500/15 text-sky-200 ring-sky-400/30",
  ely: "bg-emerald-500/15 text-emerald-200 ring-emerald-400/30",
  offline: "bg-white/10 text-white/70 ring-white/15",
};

export function KindChip({ kind, label }: { kind: string; label: string }) {
  return <span className={`whitespace-nowrap rounded-full px-2 py-0.5 text-[11px] font-semibold ring-1 ${KIND_CHIP[kind] ?? KIND_CHIP.offline}`}>{label}</span>;
}
