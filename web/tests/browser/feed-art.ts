// Artwork for the feed's banners in browser tests: a bright picture, so a screenshot shows how
// text and buttons read over it.
export function artwork(hue: number, label: string): string {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="400" viewBox="0 0 1200 400">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="hsl(${hue},70%,55%)"/>
      <stop offset="1" stop-color="hsl(${(hue + 60) % 360},75%,35%)"/>
    </linearGradient>
  </defs>
  <rect width="1200" height="400" fill="url(#sky)"/>
  <circle cx="930" cy="120" r="70" fill="hsl(${(hue + 30) % 360},90%,80%)" opacity="0.85"/>
  <path d="M0 330 L180 230 L330 300 L520 180 L720 290 L900 210 L1200 320 L1200 400 L0 400 Z" fill="hsl(${(hue + 100) % 360},45%,25%)"/>
  <text x="1150" y="380" text-anchor="end" font-family="sans-serif" font-size="22" fill="white" opacity="0.5">${label}</text>
</svg>`;
}
