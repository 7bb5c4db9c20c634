import type { Language } from "../../i18n";

// The language cards' flags, drawn: the webview may have no colour emoji font for 🇷🇺 and the rest.
function Stripes({ colors }: { colors: string[] }) {
  const size = 24 / colors.length;
  return (
    <>
      {colors.map((c, i) => (
        <rect key={i} x="0" y={i * size} width="36" height={size} fill={c} />
      ))}
    </>
  );
}

function UnionJack() {
  return (
    <>
      <rect width="36" height="24" fill="#012169" />
      <path d="M0 0L36 24M36 0L0 24" stroke="#fff" strokeWidth="5" />
      <path d="M0 0L36 24M36 0L0 24" stroke="#c8102e" strokeWidth="2" />
      <path d="M18 0V24M0 12H36" stroke="#fff" strokeWidth="7" />
      <path d="M18 0V24M0 12H36" stroke="#c8102e" strokeWidth="4" />
    </>
  );
}

export function Flag({ code, emoji }: { code: Language; emoji: string }) {
  return (
    <svg viewBox="0 0 36 24" className="h-6 w-9 shrink-0 overflow-hidden rounded-[4px] ring-1 ring-white/15" role="img" aria-label={emoji}>
      {code === "ru" && <Stripes colors={["#fff", "#0039a6", "#d52b1e"]} />}
      {code === "en" && <UnionJack />}
      {code === "de" && <Stripes colors={["#000", "#dd0000", "#ffce00"]} />}
      {code === "es" && (
        <>
          <rect width="36" height="24" fill="#aa151b" />
          <rect y="6" width="36" height="12" fill="#f1bf00" />
        </>
      )}
    </svg>
  );
}
