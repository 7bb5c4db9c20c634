// A row of pill buttons of which one is chosen (a filter, a mode).
import type { ReactNode } from "react";

export interface SegmentedProps<T extends string> {
  options: readonly T[];
  value: T;
  onChange(value: T): void;
  label(value: T): ReactNode;
  testId?(value: T): string;
  size?: "sm" | "md";
  className?: string;
}

export function Segmented<T extends string>({ options, value, onChange, label, testId, size = "sm", className = "" }: SegmentedProps<T>) {
  const pad = size === "sm" ? "px-3 py-1 text-xs" : "px-4 py-1.5 text-sm";
  return (
    <div className={`glass-toolbar flex rounded-full p-1 ${className}`} data-no-drag>
      {options.map((option) => (
        <button
          key={option}
          type="button"
          aria-pressed={value === option}
          className={`rounded-full font-semibold transition-colors ${pad} ${value === option ? "accent-bg text-white" : "text-white/60 hover:text-white"}`}
          onClick={() => onChange(option)}
          data-testid={testId?.(option)}
        >
          {label(option)}
        </button>
      ))}
    </div>
  );
}
