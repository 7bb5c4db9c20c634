import { useEffect, useRef, useState, type Ref } from "react";
import type { ConsoleLine } from "../state/console/records";
import type { GameStatus } from "../state/play/context";
import type { Translate } from "../i18n";
import { copyText } from "./copy-text";

export interface ConsoleViewProps {
  lines: ConsoleLine[];
  shown: boolean;
  status: GameStatus;
  t: Translate;
  detached: boolean;
  onClear(): void;
  onToggleShown(): void;
  onToggleDetached(): void;
  // Beneath the lines: why this console is shown; none in the console window.
  hint?: string;
  embedded?: boolean;
  // The embedded lines' height, as the screen gives it room; 176 px when it gives none.
  linesHeight?: number;
  frameRef?: Ref<HTMLElement>;
}

const DOT: Record<GameStatus, string> = { running: "bg-emerald-400", crashed: "bg-red-500", stopped: "bg-sky-400", idle: "bg-white/30" };

// The lines of a console: each on its own row, never wrapped, in a dark box that scrolls both
// ways and follows the newest line. `className` gives the box its height.
export function ConsoleLines({ lines, t, className, testId, height }: { lines: ConsoleLine[]; t: Translate; className: string; testId: string; height?: number }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [lines]);
  return (
    <div ref={box} className={`overflow-auto rounded-xl border border-white/5 bg-black/70 px-3 py-2 font-mono text-[11px] leading-[1.5] ${className}`} style={height === undefined ? undefined : { height }} data-testid={testId}>
      {lines.length === 0 ? (
        <div className="text-white/40">{t("play.console.empty")}</div>
      ) : (
        lines.map((l) => (
          <div key={l.id} className={`whitespace-pre ${l.source === "stderr" ? "text-red-300" : "text-emerald-200"}`}>
            {l.line}
          </div>
        ))
      )}
    </div>
  );
}

export function ConsoleView({ lines, shown, status, t, detached, onClear, onToggleShown, onToggleDetached, hint, embedded, linesHeight, frameRef }: ConsoleViewProps) {
  const [copying, setCopying] = useState(false);
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const id = window.setTimeout(() => setCopied(false), 1200);
    return () => window.clearTimeout(id);
  }, [copied]);
  const copy = async () => {
    setCopying(true);
    const ok = await copyText(lines.map((l) => l.line).join("\n"));
    setCopying(false);
    if (ok) setCopied(true);
  };
  const small = "rounded-lg px-2 py-1 text-xs font-semibold text-white/70 hover:bg-white/10 hover:text-white disabled:opacity-40";
  return (
    <section ref={frameRef} className={`glass-panel flex min-h-0 shrink-0 flex-col gap-2 p-3 ${embedded ? "" : "h-full"}`} data-testid="console">
      <header className="flex items-center gap-2">
        <span className={`h-2 w-2 rounded-full ${DOT[status]}`} data-testid="console-status" data-status={status} />
        <span className="ui-section flex-1">{t("play.console.title")}</span>
        <button className={small} onClick={onClear}>
          {t("play.console.clear")}
        </button>
        <button className={small} onClick={onToggleShown}>
          {shown ? t("play.console.hide") : t("play.console.show")}
        </button>
        <button className={small} title={copied ? t("app.toast.copied") : t("app.toast.copy")} disabled={copying} onClick={copy}>
          <img src="/launcher-assets/copy.png" alt="" className="h-4 w-4" />
        </button>
        <button className={`${small} flex items-center gap-1`} title={detached ? t("play.console.attach") : t("play.console.detach")} onClick={onToggleDetached}>
          <img src="/launcher-assets/move.png" alt="" className="h-4 w-4" />
          {detached ? t("play.console.attach") : t("play.console.detach")}
        </button>
      </header>
      {shown && <ConsoleLines lines={lines} t={t} className={embedded ? (linesHeight === undefined ? "h-44" : "") : "min-h-0 flex-1"} height={embedded ? linesHeight : undefined} testId="console-lines" />}
      {hint && (
        <div className="ui-caption" data-testid="console-hint">
          {hint}
        </div>
      )}
    </section>
  );
}
