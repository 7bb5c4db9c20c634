import { useState } from "react";

// Artwork from the news feed: when it cannot be loaded, nothing is drawn in its place (no
// broken-image glyph over the banner's text).
export function FeedImage({ src, alt, className, testId }: { src: string; alt: string; className: string; testId?: string }) {
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  if (failedSrc === src) return null;
  return <img src={src} alt={alt} className={className} data-testid={testId} onError={() => setFailedSrc(src)} />;
}
