import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode, type RefObject } from "react";
import { ChevronsDownUp, ChevronsUpDown, Copy, Eraser } from "lucide-react";
import { localeTag } from "../../i18n";
import { useLauncher, useT } from "../../shell/launcher-context";
import { LIVE } from "../../state/console/manage-panel";
import { clampSplit, readSplit, SPLIT_KEY } from "../../state/instances-screen/content";
import { useStore } from "../../state/react";
import { ConsoleLines } from "../../widgets/ConsoleView";
import { copyText } from "../../widgets/copy-text";
import { Dropdown, DropdownOption } from "../../widgets/Dropdown";

// The share of the row given to the content list, dragged on windows at least 1024 px wide.
export function useSplit(row: RefObject<HTMLDivElement | null>) {
  const { deps } = useLauncher();
  const [share, setShare] = useState(() => readSplit(deps.storage.get(SPLIT_KEY)));
  const [wide, setWide] = useState(() => window.innerWidth >= 1024);
  useEffect(() => {
    const onResize = () => setWide(window.innerWidth >= 1024);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  const startResize = (e: ReactPointerEvent) => {
    if (e.button !== 0 || !row.current) return;
    const width = row.current.getBoundingClientRect().width || 1;
    const startX = e.clientX;
    const startShare = share;
    let last = share;
    document.body.style.userSelect = "none";
    const move = (ev: PointerEvent) => {
      last = clampSplit(startShare + (ev.clientX - startX) / width);
      setShare(last);
    };
    const up = () => {
      document.body.style.userSelect = "";
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      deps.storage.set(SPLIT_KEY, String(last));
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  return { share, wide, startResize };
}

const DOT: Record<string, string> = { running: "bg-emerald-400", crashed: "bg-red-400", stopped: "bg-sky-400" };

// Beside the list (`splitBar`, the bar between them) or under it in a narrower window.
export function ManageConsole({ entryId, splitBar }: { entryId: string; splitBar: boolean }) {
  const launcher = useLauncher();
  const t = useT();
  const { language } = useStore(launcher.settings.state);
  const { byTarget } = useStore(launcher.console.state);
  const { status } = useStore(launcher.play);
  const panel = launcher.manageConsole;
  const { source, expanded } = useStore(panel.state);
  const [copied, setCopied] = useState(false);
  const [copying, setCopying] = useState(false);
  const [sourceOpen, setSourceOpen] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  const entry = byTarget[entryId];
  const sessions = entry?.sessions ?? [];
  const archived = source === LIVE ? undefined : sessions.find((s) => s.id === source);
  useEffect(() => panel.setSource(LIVE), [panel, entryId]);
  useEffect(() => {
    if (source !== LIVE && !archived) panel.setSource(LIVE);
  }, [panel, source, archived]);
  // Expanded on screen counts as watching the console, so a running game's lines come in live.
  useEffect(() => {
    launcher.onManageConsoleExpandedChange(expanded);
    return () => launcher.onManageConsoleExpandedChange(false);
  }, [launcher, expanded]);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  const lines = archived ? archived.lines : (entry?.lines ?? []);
  const dot = archived ? "bg-white/30" : (DOT[status] ?? "bg-white/30");
  const stamp = (ms: number) => new Date(ms).toLocaleString(localeTag(language), { dateStyle: "short", timeStyle: "short" });
  const toggle = () => panel.setExpanded(!expanded);
  const copy = async () => {
    setCopying(true);
    const ok = await copyText(lines.map((l) => l.line).join("\n"));
    setCopying(false);
    if (!ok) return;
    setCopied(true);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setCopied(false), 1200);
  };
  return (
    // Beside the list it takes the row's height; under it, a share of the height (a few lines at
    // least), so that the list above keeps most of it.
    <div className={`glass-panel @container flex min-w-0 flex-col gap-2 rounded-3xl p-4 ${splitBar ? "min-h-0 flex-1" : expanded ? "h-[clamp(8rem,28%,18rem)] shrink-0" : "shrink-0"}`} data-testid="manage-console">
      {/* One row whatever the panel's width and the language: the title gives way first (and goes
          where it would show a letter or two), and a narrow panel shows the clear and hide buttons
          as icons with their labels as tooltips, so the source keeps its whole choice. */}
      <div className="flex min-w-0 flex-nowrap items-center gap-1 text-sm" data-testid="manage-console-toolbar">
        <span className={`h-2.5 w-2.5 shrink-0 rounded-full ${dot}`} />
        <span className="min-w-0 shrink-[2] truncate font-semibold @max-[22rem]:hidden" title={t("play.console.title")} data-tip-overflow>
          {t("play.console.title")}
        </span>
        <div className="ml-auto min-w-0 shrink-[0.01]">
          <Dropdown label={archived ? t("common.format.archiveLabel", { date: stamp(archived.endedAt ?? archived.startedAt) }) : t("modpacks.manage.currentOutput")} open={sourceOpen} setOpen={setSourceOpen} testId="console-source" size="sm" align="end" listClass="w-60">
            {[{ id: LIVE, label: t("modpacks.manage.currentOutput") }, ...sessions.map((s) => ({ id: s.id, label: t("common.format.archiveLabel", { date: stamp(s.endedAt ?? s.startedAt) }) }))].map((o) => (
              <DropdownOption
                key={o.id}
                selected={o.id === source}
                onClick={() => panel.setSource(o.id)}
              >
                {o.label}
              </DropdownOption>
            ))}
          </Dropdown>
        </div>
        <ToolbarButton label={t("play.console.clear")} icon={<Eraser className="h-3.5 w-3.5" />} disabled={source !== LIVE} title={source !== LIVE ? t("modpacks.manage.clearOnlyLive") : undefined} onClick={() => launcher.console.clear()} testId="manage-console-clear" />
        <ToolbarButton label={expanded ? t("play.console.hide") : t("play.console.show")} icon={expanded ? <ChevronsDownUp className="h-3.5 w-3.5" /> : <ChevronsUpDown className="h-3.5 w-3.5" />} onClick={toggle} testId="manage-console-toggle" />
        <button className="glass-control shrink-0 p-1.5 disabled:opacity-40" disabled={copying} title={copied ? t("app.toast.copied") : t("app.toast.copy")} aria-label={t("app.toast.copy")} onClick={() => void copy()}>
          <Copy className="h-3.5 w-3.5" />
        </button>
      </div>
      {expanded && (
        <>
          <ConsoleLines lines={lines} t={t} className="min-h-0 flex-1" testId="manage-console-lines" />
          {splitBar && (
            <div className="text-[11px] text-white/40" data-testid="manage-console-hint">
              {t("modpacks.manage.consoleResizeHint")}
            </div>
          )}
        </>
      )}
    </div>
  );
}

// A toolbar button with its label, or in a narrow panel its icon with the label as tooltip. Each
// face fills the button, so the icon's tooltip shows wherever the pointer is on it.
function ToolbarButton({ label, icon, title, disabled, onClick, testId }: { label: string; icon: ReactNode; title?: string; disabled?: boolean; onClick(): void; testId: string }) {
  return (
    <button className="glass-control shrink-0 whitespace-nowrap text-xs disabled:opacity-40" disabled={disabled} title={title} aria-label={label} onClick={onClick} data-testid={testId}>
      <span className="block px-2 py-1 @max-[30rem]:hidden">{label}</span>
      <span className="hidden p-1.5 @max-[30rem]:block" title={title ? undefined : label} data-testid={`${testId}-icon`}>
        {icon}
      </span>
    </button>
  );
}
