import { useEffect, useState } from "react";
import { Play, Settings2, Square } from "lucide-react";
import { useStore } from "../state/react";
import { InstanceAvatar } from "../widgets/InstanceAvatar";
import { useLauncher, useT } from "./launcher-context";

export function elapsedText(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}

export function InstancePill() {
  const launcher = useLauncher();
  const t = useT();
  const selected = useStore(launcher.instances.state).selected;
  const play = useStore(launcher.play);
  const [, tick] = useState(0);
  const running = play.status === "running" || play.stopping;
  useEffect(() => {
    if (!running) return;
    const id = window.setInterval(() => tick((n) => n + 1), 1000);
    return () => window.clearInterval(id);
  }, [running]);
  if (!selected) return null;
  return (
    <div className="glass-chip flex h-7 items-center gap-2 py-0 pl-1 pr-1.5 text-xs" data-no-drag data-testid="instance-pill">
      <button className="flex items-center gap-2" onClick={() => launcher.openInstance(selected)} data-testid="instance-pill-open">
        <InstanceAvatar id={selected.id} name={selected.name} sizeClass="h-6 w-6" initialClass="text-[11px]" />
        <span className="max-w-48 truncate font-semibold" title={selected.name} data-tip-overflow>{selected.name}</span>
      </button>
      {running && play.runningSince !== null && (
        <span className="flex items-center gap-1 text-emerald-300">
          <span className="h-1.5 w-1.5 rounded-full bg-emerald-400" />
          {elapsedText(launcher.deps.clock.now() - play.runningSince)}
        </span>
      )}
      {running ? (
        <button className="rounded-full p-1 text-red-300 hover:bg-red-500/20 disabled:opacity-40" disabled={play.stopping} aria-label={t("app.playAction.stop")} onClick={() => launcher.game.stop()} data-testid="instance-pill-stop">
          <Square className="h-3 w-3" />
        </button>
      ) : (
        <button
          className="rounded-full p-1 text-emerald-300 hover:bg-emerald-500/20 disabled:opacity-40"
          disabled={play.launching}
          aria-label={t("app.playAction.play")}
          data-testid="instance-pill-play"
          onClick={() => launcher.game.primaryAction(() => void launcher.installer.install())}
        >
          <Play className="h-3 w-3" />
        </button>
      )}
      <button className="rounded-full p-1 text-white/60 hover:bg-white/10" aria-label={t("modpacks.contextMenu.settings")}
        data-testid="instance-pill-settings"
        onClick={() => {
          launcher.setTab("modpacks");
          launcher.navigation.requestProfileSettings(selected.id);
        }}
      >
        <Settings2 className="h-3 w-3" />
      </button>
    </div>
  );
}
