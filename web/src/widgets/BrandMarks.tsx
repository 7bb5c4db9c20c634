// The sign-in services' marks: Microsoft's four squares and Ely.by's green "E".
export function MicrosoftMark({ size = 16, className = "" }: { size?: number; className?: string }) {
  const s = size / 2 - 1;
  return (
    <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} className={className} aria-hidden data-testid="microsoft-mark">
      <rect x="0" y="0" width={s} height={s} fill="#f25022" />
      <rect x={s + 2} y="0" width={s} height={s} fill="#7fba00" />
      <rect x="0" y={s + 2} width={s} height={s} fill="#00a4ef" />
      <rect x={s + 2} y={s + 2} width={s} height={s} fill="#ffb900" />
    </svg>
  );
}

export function ElyMark({ className = "" }: { className?: string }) {
  return (
    <span className={`font-black text-emerald-400 ${className}`} aria-hidden data-testid="ely-mark">
      E
    </span>
  );
}
