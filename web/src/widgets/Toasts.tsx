import { createPortal } from "react-dom";
import { useLauncher } from "../shell/launcher-context";
import { customColours, iconFor, type Toast } from "../state/notifications";
import { useStore } from "../state/react";
import { MessageLines } from "./MessageLines";

const KIND_CLASSES: Record<string, string> = {
  info: "bg-neutral-800/90 border-white/35 text-white",
  success: "bg-emerald-600/95 border-emerald-300 text-white",
  error: "bg-red-600/95 border-red-300 text-white",
  warning: "bg-amber-400/95 border-amber-200 text-black",
};

function ToastCard({ toast }: { toast: Toast }) {
  const { notifications } = useLauncher();
  const custom = toast.kind ? undefined : customColours(toast.colorMsg);
  const classes = custom ? "" : KIND_CLASSES[toast.kind ?? "info"];
  const motion = toast.leaving ? "animate-notification-slide-out" : toast.entered ? "" : "animate-notification-slide-in";
  return (
    <div
      role="status"
      tabIndex={0}
      data-testid="toast"
      onClick={() => notifications.dismiss(toast.id)}
      onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && notifications.dismiss(toast.id)}
      onAnimationEnd={() => !toast.leaving && notifications.markEntered(toast.id)}
      className={`pointer-events-auto flex max-w-[min(36rem,calc(100vw-2rem))] cursor-pointer items-center gap-3 rounded-2xl border px-3 py-2 shadow-lg ${classes} ${motion}`}
      style={custom ? { background: custom.background, borderColor: custom.border, color: custom.text } : undefined}
    >
      <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-black/20">
        <img src={iconFor(toast)} alt="" className="h-4 w-4" />
      </span>
      <MessageLines message={toast.message} detail={toast.detail} className="text-sm font-medium" />
      {toast.count > 1 && <span className="text-xs font-bold opacity-80">×{toast.count}</span>}
    </div>
  );
}

export function Toasts() {
  const { notifications } = useLauncher();
  const { toasts } = useStore(notifications.state);
  // On the body, so toasts about a dialog's work show above the dialog's overlay.
  return createPortal(
    <div className="pointer-events-none fixed inset-x-0 top-11 z-[60] flex flex-col items-center gap-2" data-no-drag>
      {toasts.map((t) => (
        <ToastCard key={t.id} toast={t} />
      ))}
    </div>,
    document.body,
  );
}
