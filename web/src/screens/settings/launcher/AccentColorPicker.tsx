// The accent colour: a swatch opening a hue ring, a saturation-value pad and a hex field.
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { useT } from "../../../shell/launcher-context";
import { DEFAULT_ACCENT, hexToHsv, hsvToHex, normaliseHex, ringAngle, type Hsv } from "../../../state/settings-screen/values";
import { TextInput } from "../../../widgets/TextInput";

const RING = `conic-gradient(${Array.from({ length: 72 }, (_, i) => `hsl(${i * 5}deg 95% 52%)`).join(", ")})`;

export function AccentColorPicker({ value, onChange }: { value: string | null | undefined; onChange(hex: string): void }) {
  const t = useT();
  const color = value || DEFAULT_ACCENT;
  const [open, setOpen] = useState(false);
  const [hex, setHex] = useState(color);
  const pressed = useRef<Hsv | null>(null);
  useEffect(() => setHex(color), [color]);
  const hsv = hexToHsv(color);

  const onRing = (e: PointerEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    const angle = ringAngle(e.clientX - box.left - box.width / 2, e.clientY - box.top - box.height / 2);
    if (angle === null || !pressed.current) return;
    onChange(hsvToHex({ h: angle, s: pressed.current.s, v: pressed.current.v }));
  };
  const onPad = (e: PointerEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    if (!pressed.current) return;
    const s = ((e.clientX - box.left) / box.width) * 100;
    const v = (1 - (e.clientY - box.top) / box.height) * 100;
    onChange(hsvToHex({ h: pressed.current.h, s: Math.min(100, Math.max(0, s)), v: Math.min(100, Math.max(0, v)) }));
  };
  const press = (handler: (e: PointerEvent<HTMLDivElement>) => void) => ({
    onPointerDown: (e: PointerEvent<HTMLDivElement>) => {
      e.currentTarget.setPointerCapture(e.pointerId);
      pressed.current = hexToHsv(color);
      handler(e);
    },
    onPointerMove: (e: PointerEvent<HTMLDivElement>) => {
      if (pressed.current && e.buttons) handler(e);
    },
    onPointerUp: () => {
      pressed.current = null;
    },
  });
  const commitHex = () => {
    const next = normaliseHex(hex);
    if (next === null) setHex(color);
    else onChange(next);
  };
  const rad = ((hsv.h - 90) * Math.PI) / 180;
  return (
    <div className="relative flex items-center justify-between gap-4" data-testid="launcher.accentColor">
      <span className="text-sm text-white/85">{t("settings.launcher.accentColor.label")}</span>
      <div className="flex items-center gap-2">
        <span className="font-mono text-xs text-white/60" data-testid="accent-text">
          {color}
        </span>
        <button type="button" className="h-7 w-10 rounded-lg border border-white/25" style={{ background: color }} onClick={() => setOpen(!open)} aria-label={t("settings.launcher.accentColor.currentLabel")} data-testid="accent-swatch" />
      </div>
      {open && (
        <div className="dropdown-pop glass-popover absolute right-0 top-9 z-30 flex w-64 flex-col gap-3 p-3" data-testid="accent-popover">
          <div className="flex items-center justify-between">
            <span className="text-sm font-semibold text-white">{t("settings.launcher.accentColor.popupTitle")}</span>
            <button type="button" className="rounded px-1 text-white/60 hover:text-white" onClick={() => setOpen(false)} aria-label={t("common.close")}>
              ✕
            </button>
          </div>
          <div className="flex items-center gap-3">
            <div
              role="slider"
              tabIndex={0}
              aria-valuemin={0}
              aria-valuemax={360}
              aria-valuenow={Math.round(hsv.h)}
              aria-label={t("settings.launcher.accentColor.pickColorAria")}
              className="relative h-14 w-14 shrink-0 touch-none rounded-full"
              style={{ background: RING }}
              onKeyDown={(e) => {
                if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
                  e.preventDefault();
                  onChange(hsvToHex({ ...hsv, h: hsv.h + (e.key === "ArrowLeft" ? -3 : 3) }));
                }
              }}
              {...press(onRing)}
            >
              <span className="absolute left-1/2 top-1/2 h-7 w-7 -translate-x-1/2 -translate-y-1/2 rounded-full border border-white/30" style={{ background: color }} />
              <span
                className="pointer-events-none absolute h-2.5 w-2.5 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-white"
                style={{ left: 28 + 23 * Math.cos(rad), top: 28 + 23 * Math.sin(rad) }}
              />
            </div>
            <div
              aria-label={t("settings.launcher.accentColor.svPadAria")}
              title={t("settings.launcher.accentColor.svPadLabel")}
              className="relative h-24 flex-1 touch-none rounded-lg"
              style={{ background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, hsl(${hsv.h}deg 100% 50%))` }}
              {...press(onPad)}
            >
              <span className="pointer-events-none absolute h-3 w-3 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-white" style={{ left: `${hsv.s}%`, top: `${100 - hsv.v}%` }} />
            </div>
          </div>
          <TextInput maxLength={7} value={hex} onChange={(e) => setHex(e.target.value)} onBlur={commitHex} onKeyDown={(e) => e.key === "Enter" && (e.target as HTMLInputElement).blur()} data-testid="accent-hex" />
          <div className="ui-caption text-xs text-white/45">{t("settings.launcher.accentColor.helpText")}</div>
        </div>
      )}
    </div>
  );
}
