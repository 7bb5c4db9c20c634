import type { ButtonHTMLAttributes, ReactNode } from "react";
import { Spinner } from "./Spinner";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger" | "sky" | "emerald";

const VARIANTS: Record<ButtonVariant, string> = {
  primary: "accent-bg text-white shadow-soft border border-white/10 hover:brightness-125",
  secondary: "glass-control text-white/90 hover:bg-white/10",
  ghost: "bg-transparent text-white/60 hover:text-white hover:bg-white/5",
  danger: "bg-red-500/20 text-red-100 border border-red-400/30 hover:bg-red-500/30",
  sky: "bg-sky-500/20 text-sky-100 border border-sky-400/30 hover:bg-sky-500/30",
  emerald: "bg-emerald-500/25 text-emerald-50 border border-emerald-400/30 hover:bg-emerald-500/35",
};
const SIZES = { sm: "px-2.5 py-1 text-xs", md: "px-4 py-2 text-sm", lg: "px-7 py-3 text-base" };

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: keyof typeof SIZES;
  loading?: boolean;
  loadingLabel?: ReactNode;
  fullWidth?: boolean;
  pill?: boolean;
}

export function Button({ variant = "secondary", size = "md", loading, loadingLabel, fullWidth, pill, disabled, className = "", children, ...rest }: ButtonProps) {
  return (
    <button
      {...rest}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      className={[
        "inline-flex items-center justify-center gap-2 font-semibold transition-colors disabled:cursor-not-allowed disabled:opacity-50",
        VARIANTS[variant],
        SIZES[size],
        pill ? "rounded-full" : "rounded-xl",
        fullWidth ? "w-full" : "",
        loading ? "" : "interactive-press",
        className,
      ].join(" ")}
    >
      {loading ? (
        <>
          <Spinner />
          {loadingLabel ?? children}
        </>
      ) : (
        children
      )}
    </button>
  );
}
