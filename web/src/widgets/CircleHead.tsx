// A head picture in a circle, drawn pixel-sharp: the initial avatar at once, the head once it is
// found, and the initial again when the picture breaks.
import { useEffect, useState, type DependencyList } from "react";

// `find` gives the head, or null to keep the initial; it runs again when `deps` change.
export function useFoundHead(initial: string, find: () => Promise<string | null>, deps: DependencyList): [string, () => void] {
  const [src, setSrc] = useState(initial);
  useEffect(() => {
    let live = true;
    setSrc(initial);
    void find()
      .then((head) => live && head && setSrc(head))
      .catch(() => {});
    return () => {
      live = false;
    };
    // `find` is built anew on each render; what it depends on is in `deps`.
  }, [initial, ...deps]);
  return [src, () => setSrc(initial)];
}

export interface CircleHeadProps {
  src: string;
  size: number;
  onBroken(): void;
  className?: string;
  testId: string;
}

export function CircleHead({ src, size, onBroken, className = "", testId }: CircleHeadProps) {
  return (
    <img
      src={src}
      alt=""
      width={size}
      height={size}
      onError={onBroken}
      className={`shrink-0 rounded-full bg-[#0b2648] [image-rendering:pixelated] ${className}`}
      style={{ width: size, height: size }}
      data-testid={testId}
    />
  );
}
