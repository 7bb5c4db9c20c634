// The autumn layer over the background: a tint, a vignette, cobwebs in three corners and three
// bats crossing the window. It never takes the pointer.
function Cobweb({ className }: { className: string }) {
  const threads = [0, 15, 30, 45, 60, 75, 90];
  const rings = [18, 34, 52, 72, 94];
  return (
    <svg viewBox="0 0 100 100" className={`halloween-decor__web ${className}`} fill="none" stroke="rgba(255,255,255,0.32)" strokeWidth="0.6" aria-hidden>
      {threads.map((a) => (
        <line key={a} x1="0" y1="0" x2={100 * Math.cos((a * Math.PI) / 180)} y2={100 * Math.sin((a * Math.PI) / 180)} />
      ))}
      {rings.map((r) => (
        <path
          key={r}
          d={threads
            .map((a, i) => {
              const x = r * Math.cos((a * Math.PI) / 180);
              const y = r * Math.sin((a * Math.PI) / 180);
              if (i === 0) return `M${x.toFixed(1)} ${y.toFixed(1)}`;
              const mid = ((a - 7.5) * Math.PI) / 180;
              return `Q${(r * 0.86 * Math.cos(mid)).toFixed(1)} ${(r * 0.86 * Math.sin(mid)).toFixed(1)} ${x.toFixed(1)} ${y.toFixed(1)}`;
            })
            .join(" ")}
        />
      ))}
    </svg>
  );
}

function Bat({ n }: { n: number }) {
  return (
    <svg viewBox="0 0 64 32" className={`halloween-decor__bat halloween-decor__bat--${n}`} fill="#0b0710" aria-hidden>
      <path d="M32 10c2-3 3-5 3-7 1 2 1 4 1 5 5-5 14-7 26-4-5 2-7 5-7 9-4-3-8-3-11 0-2-2-5-2-7 1-1 3-3 5-5 7-2-2-4-4-5-7-2-3-5-3-7-1-3-3-7-3-11 0 0-4-2-7-7-9 12-3 21-1 26 4 0-1 0-3 1-5 0 2 1 4 3 7z" />
    </svg>
  );
}

export function HalloweenDecor() {
  return (
    <div className="halloween-decor" aria-hidden data-testid="halloween-decor">
      <div className="halloween-decor__tint" />
      <div className="halloween-decor__vignette" />
      <Cobweb className="halloween-decor__web--tl" />
      <Cobweb className="halloween-decor__web--tr -scale-x-100" />
      <Cobweb className="halloween-decor__web--br rotate-180" />
      {[1, 2, 3].map((n) => (
        <Bat key={n} n={n} />
      ))}
    </div>
  );
}
