// A tiny anti-aliased rasteriser: shapes are coverage functions sampled 4 × 4 per pixel.
export class Canvas {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.rgba = new Uint8ClampedArray(width * height * 4);
  }

  // Paints `inside(x, y)` (in pixel units) with `color` [r, g, b, a 0..1].
  fill(inside, color) {
    const [r, g, b, a = 1] = color;
    for (let y = 0; y < this.height; y++) {
      for (let x = 0; x < this.width; x++) {
        let hits = 0;
        for (let sy = 0; sy < 4; sy++) for (let sx = 0; sx < 4; sx++) if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) hits++;
        if (!hits) continue;
        this.blend(x, y, r, g, b, (a * hits) / 16);
      }
    }
  }

  blend(x, y, r, g, b, alpha) {
    const i = (y * this.width + x) * 4;
    const da = this.rgba[i + 3] / 255;
    const oa = alpha + da * (1 - alpha);
    if (oa <= 0) return;
    for (const [k, c] of [[0, r], [1, g], [2, b]]) {
      this.rgba[i + k] = (c * alpha + this.rgba[i + k] * da * (1 - alpha)) / oa;
    }
    this.rgba[i + 3] = oa * 255;
  }

  gradient(top, bottom) {
    for (let y = 0; y < this.height; y++) {
      const t = y / Math.max(1, this.height - 1);
      const c = top.map((v, k) => v + (bottom[k] - v) * t);
      for (let x = 0; x < this.width; x++) this.blend(x, y, c[0], c[1], c[2], 1);
    }
  }
}

export const circle = (cx, cy, r) => (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
export const ring = (cx, cy, r, w) => (x, y) => {
  const d = Math.hypot(x - cx, y - cy);
  return d <= r && d >= r - w;
};
export const roundRect = (x0, y0, w, h, radius) => (x, y) => {
  const qx = Math.max(x0 + radius - x, 0, x - (x0 + w - radius));
  const qy = Math.max(y0 + radius - y, 0, y - (y0 + h - radius));
  return x >= x0 && x <= x0 + w && y >= y0 && y <= y0 + h && qx * qx + qy * qy <= radius * radius;
};
export const line = (x1, y1, x2, y2, width) => (x, y) => {
  const dx = x2 - x1;
  const dy = y2 - y1;
  const t = Math.max(0, Math.min(1, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy || 1)));
  return Math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= width / 2;
};
export const polygon = (points) => (x, y) => {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
};
export const union = (...shapes) => (x, y) => shapes.some((s) => s(x, y));
export const minus = (a, b) => (x, y) => a(x, y) && !b(x, y);
