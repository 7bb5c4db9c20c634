import { useEffect, useState, type CSSProperties } from "react";
import { backgroundAddress, backgroundMoves, cssUrl } from "../state/look/background";
import { blurredPicture } from "../widgets/blurred-picture";

// A still picture's blurred copy, made once per picture; null until it is ready or when it fails
// (the picture is then blurred by CSS).
function useBlurredCopy(address: string | null, radius: number): string | null {
  const [copy, setCopy] = useState<{ address: string; url: string } | null>(null);
  useEffect(() => {
    if (!address) return;
    let live = true;
    let url: string | null = null;
    blurredPicture(address, { width: window.innerWidth, height: window.innerHeight }, radius)
      .then((blob) => {
        if (!live) return;
        url = URL.createObjectURL(blob);
        setCopy({ address, url });
      })
      .catch(() => {});
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [address, radius]);
  return copy && copy.address === address ? copy.url : null;
}

// The picture behind the window (a moving GIF as an image, a still one as a CSS background),
// its dimming layer and three accent glows.
export function Background({ accent, blur, setting, dataUri }: { accent: string; blur: boolean; setting: string | null; dataUri: string | null }) {
  const radius = document.documentElement.classList.contains("launcher-linux") ? 10 : 22;
  const address = backgroundAddress(setting, dataUri);
  const animated = backgroundMoves(setting, dataUri);
  const copy = useBlurredCopy(blur && !animated ? address : null, radius);
  const scaled: CSSProperties = blur ? { transform: "scale(1.08)" } : {};
  const still: CSSProperties = copy
    ? { backgroundImage: cssUrl(copy), ...scaled }
    : { backgroundImage: cssUrl(address), ...(blur ? { filter: `blur(${radius}px)`, ...scaled } : {}) };
  return (
    <div className="pointer-events-none absolute inset-0 overflow-hidden" data-testid="background">
      {animated ? (
        <div className="absolute inset-0" style={scaled}>
          <img src={address} alt="" className="h-full w-full object-cover" data-testid="background-image" />
          {blur && <div className="absolute inset-0" style={{ backdropFilter: `blur(${radius}px)` }} />}
        </div>
      ) : (
        <div className="absolute inset-0 bg-cover bg-center bg-no-repeat" style={still} data-testid="background-image" data-source={address} data-blurred={copy ? "copy" : undefined} />
      )}
      <div className="absolute inset-0 bg-black/55" />
      <div className="accent-glow-orb absolute -left-32 -top-32 h-[28rem] w-[28rem] rounded-full blur-3xl" style={{ background: `radial-gradient(circle, ${accent}80, transparent 70%)` }} />
      <div className="accent-glow-orb absolute -right-40 top-1/3 h-[32rem] w-[32rem] rounded-full blur-3xl" style={{ background: `radial-gradient(circle, ${accent}70, transparent 75%)` }} />
      <div className="accent-glow-orb absolute -bottom-48 left-1/3 h-[30rem] w-[30rem] rounded-full blur-3xl" style={{ background: `radial-gradient(circle, ${accent}75, transparent 75%)` }} />
    </div>
  );
}
