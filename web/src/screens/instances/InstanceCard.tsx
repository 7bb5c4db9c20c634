import { useState } from "react";
import { formatPlaytimeShort, formatSize } from "../../i18n";
import { useLauncher, useT } from "../../shell/launcher-context";
import { lastPlayedText } from "../../state/instances-screen/names";
import type { InstanceListEntry } from "../../state/instances";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { InstanceAvatar } from "../../widgets/InstanceAvatar";
import { InstanceBackdrop } from "../../widgets/InstanceBackdrop";
import { asksForMenu, menuPointOf } from "../../widgets/menu-keys";
import { useScreen } from "./screen-context";

const CLOCKS = ["/launcher-assets/cllock.png", "/launcher-assets/clock.png"];

// The clock image, with the spare picture on a load error and none after a second one.
export function PlaytimeClock({ title }: { title: string }) {
  const [attempt, setAttempt] = useState(0);
  if (attempt >= CLOCKS.length) return null;
  return <img src={CLOCKS[attempt]} alt="" title={title} className="h-3.5 w-3.5 opacity-70" onError={() => setAttempt(attempt + 1)} />;
}

// The size counts mods and packs only, and says so; where room is short (the detail's header
// beside its buttons) the words go into the size's tooltip.
export function InstanceFacts({ entry, sizeWords = "shown" }: { entry: InstanceListEntry; sizeWords?: "shown" | "tooltip" }) {
  const t = useT();
  const { language } = useStore(useLauncher().settings.state);
  const size = formatSize(language, entry.total_size_bytes);
  const contentSize = t("modpacks.list.contentSize", { size });
  return (
    <div className="flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-white/60">
      <span>
        {entry.game_version} • {entry.loader}
      </span>
      <span className="flex items-center gap-1">
        <PlaytimeClock title={t("modpacks.list.playtimeLabel")} />
        {formatPlaytimeShort(language, entry.play_time_seconds)}
      </span>
      <span>{t("common.format.modsCount", { count: entry.mods_count })}</span>
      {sizeWords === "shown" ? <span>{contentSize}</span> : <span title={contentSize}>{size}</span>}
      <span>{t("modpacks.list.lastPlayed", { date: lastPlayedText(language, entry.last_played_at) })}</span>
    </div>
  );
}

export function InstanceCard({ entry, selected, multi, pinned, refresh, onMenu }: { entry: InstanceListEntry; selected: boolean; multi: boolean; pinned: boolean; refresh: number; onMenu(x: number, y: number): void }) {
  const launcher = useLauncher();
  const t = useT();
  const { screen } = useScreen();
  const border = multi ? "border-sky-400/70" : selected ? "border-emerald-400/70" : "border-white/10";
  const press = (e: { ctrlKey: boolean; metaKey: boolean }) => {
    if (e.ctrlKey || e.metaKey) screen.toggleMulti(entry.id);
    else screen.open(entry.id);
  };
  const menuAtCard = (card: HTMLElement) => {
    const at = menuPointOf(card.getBoundingClientRect());
    onMenu(at.x, at.y);
  };
  return (
    // The card is reached with Tab: Enter or Space opens it as a click does, the Menu key or
    // Shift+F10 opens its menu as a right-click does.
    <div
      tabIndex={0}
      role="group"
      aria-label={entry.name}
      aria-haspopup="menu"
      aria-keyshortcuts="Shift+F10"
      onKeyDown={(e) => {
        if (e.target !== e.currentTarget) return;
        if (asksForMenu(e)) {
          e.preventDefault();
          menuAtCard(e.currentTarget);
        } else if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          press(e);
        }
      }}
      data-card={entry.id}
      data-testid={`card-${entry.id}`}
      draggable
      onDragStart={(e) => {
        const ids = screen.startDrag(entry.id);
        e.dataTransfer.setData("text/plain", ids.join(","));
        e.dataTransfer.effectAllowed = "move";
      }}
      onDragEnd={() => screen.endDrag()}
      onClick={press}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        // The window's own menu key sends a menu event without a pointer.
        if (e.clientX === 0 && e.clientY === 0) menuAtCard(e.currentTarget);
        else onMenu(e.clientX, e.clientY);
      }}
      className={`interactive-press focus-ring relative flex cursor-pointer items-center gap-3 overflow-hidden rounded-2xl border bg-black/30 p-3 ${border}`}
    >
      <InstanceBackdrop id={entry.id} refreshKey={refresh} />
      <div className="relative">
        <InstanceAvatar id={entry.id} name={entry.name} sizeClass="h-12 w-12" refreshKey={refresh} />
      </div>
      <div className="relative min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-semibold" title={entry.name} data-tip-overflow>{entry.name}</span>
          {pinned && <img src="/launcher-assets/favorite.png" alt="" className="h-4 w-4" />}
          {selected && <span className="rounded-full bg-emerald-500/20 px-2 py-0.5 text-[10px] font-semibold text-emerald-200">{t("modpacks.list.activeBadge")}</span>}
        </div>
        <InstanceFacts entry={entry} />
      </div>
      <div className="relative flex shrink-0 gap-2" onClick={(e) => e.stopPropagation()}>
        {selected && (
          <Button variant="emerald" size="sm" title={t("modpacks.list.playSelectedTitle")} onClick={() => launcher.game.primaryAction(() => void launcher.installer.install())}>
            {t("modpacks.actions.play")}
          </Button>
        )}
        <Button size="sm" onClick={() => void screen.toggleSelect(entry)} data-testid={`select-${entry.id}`}>
          {selected ? t("modpacks.actions.unselect") : t("modpacks.actions.select")}
        </Button>
      </div>
    </div>
  );
}
