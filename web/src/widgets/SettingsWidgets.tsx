// The settings widgets: a card, a two-pill toggle and a slider with its value.
import type { ReactNode } from "react";
import { Panel } from "./Panel";

// `fill`: the card takes the height left in its column, and its content the card's.
export function SettingsCard({ title, children, testId, fill }: { title?: ReactNode; children: ReactNode; testId?: string; fill?: boolean }) {
  return (
    <Panel as="section" className={`flex flex-col gap-3 ${fill ? "min-h-0 flex-1" : ""}`} data-testid={testId}>
      {title && <h2 className="ui-section text-xs font-semibold uppercase tracking-wide text-white/55">{title}</h2>}
      <div className={`flex flex-col gap-3 ${fill ? "min-h-0 flex-1" : ""}`}>{children}</div>
    </Panel>
  );
}

export interface SettingsToggleProps {
  label: ReactNode;
  value: boolean;
  onChange(value: boolean): void;
  yesLabel?: string;
  noLabel?: string;
  hint?: ReactNode;
  testId?: string;
}

export function SettingsToggle({ label, value, onChange, yesLabel = "Yes", noLabel = "No", hint, testId }: SettingsToggleProps) {
  return (
    <div className="flex flex-col gap-1" data-testid={testId}>
      <div className="flex items-center justify-between gap-4">
        <span className="ui-body text-sm text-white/85">{label}</span>
        <div className="glass-control relative grid shrink-0 grid-cols-2 rounded-full p-0.5 text-xs font-semibold" role="group">
          <span
            className="absolute bottom-0.5 top-0.5 w-[calc(50%-2px)] rounded-full shadow-[inset_0_0_0_1px_rgba(255,255,255,0.22)] transition-transform duration-200 ease-out"
            style={{ background: "var(--accent-color)", transform: value ? "translateX(2px)" : "translateX(calc(100% + 2px))", left: 0 }}
          />
          <button type="button" aria-pressed={value} className="relative z-10 min-w-14 rounded-full px-3 py-1 text-white" onClick={() => onChange(true)}>
            {yesLabel}
          </button>
          <button type="button" aria-pressed={!value} className="relative z-10 min-w-14 rounded-full px-3 py-1 text-white" onClick={() => onChange(false)}>
            {noLabel}
          </button>
        </div>
      </div>
      {hint && <div className="ui-caption text-xs text-white/45">{hint}</div>}
    </div>
  );
}

export interface SettingsSliderProps {
  label: ReactNode;
  min: number;
  max: number;
  value: number;
  onChange(value: number): void;
  onCommit?(value: number): void;
  suffix?: string;
  right?: ReactNode;
  testId?: string;
}

export function SettingsSlider({ label, min, max, value, onChange, onCommit, suffix = "", right, testId }: SettingsSliderProps) {
  const shown = !value ? min : Math.min(max, Math.max(min, value));
  const share = max === min ? 100 : ((shown - min) / (max - min)) * 100;
  return (
    <div className="flex flex-col gap-2" data-testid={testId}>
      <div className="flex items-center justify-between gap-4">
        <span className="ui-body text-sm text-white/85">{label}</span>
        {right ?? (
          <span className="text-sm font-semibold text-white">
            {shown}
            {suffix}
          </span>
        )}
      </div>
      <input
        type="range"
        min={min}
        max={max}
        value={shown}
        className="settings-range h-1.5 w-full cursor-pointer appearance-none rounded-full"
        style={{ background: `linear-gradient(to right, var(--accent-color) ${share}%, rgba(255,255,255,0.12) ${share}%)` }}
        onChange={(e) => onChange(Number(e.target.value))}
        onPointerUp={(e) => onCommit?.(Number((e.target as HTMLInputElement).value))}
        onKeyUp={(e) => onCommit?.(Number((e.target as HTMLInputElement).value))}
      />
    </div>
  );
}
