import type { ReactNode } from "react";
import { MessageLines } from "../../widgets/MessageLines";
import { ArrowLeft } from "lucide-react";

// Pieces the steps share: the app icon tile, the heading, a back link, the error box.
export function AppIcon({ large }: { large?: boolean }) {
  return (
    <div className={`glass-control mx-auto flex items-center justify-center ${large ? "h-20 w-20 rounded-3xl" : "h-14 w-14 rounded-2xl"}`}>
      <img src="/launcher-assets/icon.png" alt="" className={large ? "h-12 w-12" : "h-9 w-9"} draggable={false} />
    </div>
  );
}

export function Heading({ title, subtitle }: { title: ReactNode; subtitle?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1 text-center">
      <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
      {subtitle && <p className="ui-subtitle">{subtitle}</p>}
    </div>
  );
}

export function BackLink({ label, onClick, disabled }: { label: string; onClick(): void; disabled?: boolean }) {
  return (
    <button className="flex items-center gap-1 self-start text-xs text-white/55 hover:text-white disabled:opacity-40" onClick={onClick} disabled={disabled} data-testid="onboarding-back">
      <ArrowLeft className="h-3.5 w-3.5" />
      {label}
    </button>
  );
}

// A failure of a step: the page's words, and what the native side said beneath them when given.
export function ErrorBox({ text, detail, tone = "red" }: { text: string | null; detail?: string; tone?: "red" | "amber" }) {
  if (!text) return null;
  const look = tone === "red" ? "border-red-400/30 bg-red-500/15 text-red-100" : "border-amber-300/30 bg-amber-500/10 text-amber-100";
  return (
    <div className={`rounded-xl border px-3 py-2 text-sm ${look}`} role="alert" data-testid="onboarding-error">
      <MessageLines message={text} detail={detail} />
    </div>
  );
}

export function SuccessBox({ text }: { text: string }) {
  return (
    <div className="rounded-xl border border-emerald-400/30 bg-emerald-500/15 px-3 py-2 text-sm text-emerald-100" role="status" data-testid="onboarding-success">
      {text}
    </div>
  );
}
