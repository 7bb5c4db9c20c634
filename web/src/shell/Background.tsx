// The picture behind the window, its dimming layer and three accent glows.
export function Background({ accent, blur }: { accent: string; blur: boolean }) {
  const radius = document.documentElement.classList.contains("launcher-linux") ? 10 : 22;
  return (
    <div className="pointer-events-none absolute inset-0 overflow-hidden">
      <div
        className="absolute inset-0 bg-cover bg-center bg-no-repeat"
        style={{ backgroundImage: "url(/launcher-assets/background.jpg)", filter: blur ? `blur(${radius}px)` : undefined, transform: blur ? "scale(1.08)" : undefined }}
      />
      <div className="absolute inset-0 bg-black/55" />
      <div className="accent-glow-orb absolute -left-32 -top-32 h-[28rem] w-[28rem] rounded-full blur-3xl" style={{ background: `radial-gradient(circle, ${accent}80, transparent 70%)` }} />
      <div className="accent-glow-orb absolute -right-40 top-1/3 h-[32rem] w-[32rem] rounded-full blur-3xl" style={{ background: `radial-gradient(circle, ${accent}70, transparent 75%)` }} />
      <div className="accent-glow-orb absolute -bottom-48 left-1/3 h-[30rem] w-[30rem] rounded-full blur-3xl" style={{ background: `radial-gradient(circle, ${accent}75, transparent 75%)` }} />
    </div>
  );
}
