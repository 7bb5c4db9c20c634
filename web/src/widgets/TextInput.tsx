import type { ChangeEvent, ComponentProps } from "react";
import { useWidgetText } from "./widget-language";

const NOT_CLEARABLE = new Set(["checkbox", "radio", "file", "range", "hidden", "button", "submit", "reset", "image", "color"]);

export interface TextInputProps extends ComponentProps<"input"> {
  pill?: boolean;
  clearable?: boolean;
  clearLabel?: string;
}

export function ClearButton({ value, onClear, disabled, label }: { value: string; onClear(): void; disabled?: boolean; label?: string }) {
  const clear = useWidgetText("common.clear");
  label ??= clear;
  if (!value || disabled) return null;
  return (
    <button type="button" tabIndex={-1} aria-label={label} title={label} onMouseDown={(e) => e.preventDefault()} onClick={onClear} className="absolute right-2 top-1/2 -translate-y-1/2 opacity-60 hover:opacity-100">
      <img src="/launcher-assets/toggle_close.png" alt="" className="h-4 w-4" />
    </button>
  );
}

export function TextInput({ pill, clearable = true, clearLabel, className = "", ...props }: TextInputProps) {
  const value = typeof props.value === "string" ? props.value : "";
  const canClear = clearable && !NOT_CLEARABLE.has(props.type ?? "text") && !props.disabled && !props.readOnly && props.onChange !== undefined;
  const clear = () => props.onChange?.({ target: { value: "" }, currentTarget: { value: "" } } as ChangeEvent<HTMLInputElement>);
  return (
    <div className="relative">
      {/* A long value (a path) is cut with an ellipsis while the field is not being edited, and shown whole in its tooltip. */}
      <input
        title={value || undefined}
        data-tip-overflow
        {...props}
        className={`glass-control w-full text-ellipsis px-3 py-2 pr-8 text-sm text-white outline-none placeholder:text-white/35 focus:border-white/25 ${pill ? "rounded-full" : ""} ${className}`}
      />
      {canClear && <ClearButton value={value} onClear={clear} label={clearLabel} />}
    </div>
  );
}
