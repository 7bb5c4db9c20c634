import { Play } from "lucide-react";
import type { Ref } from "react";
import { formatPlaytimeShort } from "../../i18n";
import { useLauncher, useT } from "../../shell/launcher-context";
import { recentInstances } from "../../state/instances";
import { useStore } from "../../state/react";
import { InstanceAvatar } from "../../widgets/InstanceAvatar";
import { CutText } from "../../widgets/CutText";
import { InstanceBackdrop } from "../../widgets/InstanceBackdrop";

// Cards and empty slots are of one height: the launch controls below do not move when the
// first instance appears.
const SLOT_HEIGHT = "h-[5.25rem]";

// `rows` of two cards each, as many as the screen has room for (none: the section is not drawn).
export function RecentInstances({ rows, sectionRef }: { rows: 0 | 1 | 2; sectionRef: Ref<HTMLElement> }) {
  const launcher = useLauncher();
  const t = useT();
  const { list, selected } = useStore(launcher.instances.state);
  const { language } = useStore(launcher.settings.state);
  const slots = rows * 2;
  const recent = recentInstances(list).slice(0, slots);
  const empty = Math.max(0, slots - recent.length);
  const openInstances = () => launcher.setTab("modpacks");
  return (
    <section ref={sectionRef} data-tour-id="tour-profiles" className="flex shrink-0 flex-col gap-2.5" hidden={rows === 0}>
      <div className="flex items-baseline justify-between">
        <h2 className="ui-section">{t("play.home.recentTitle")}</h2>
        <button className="text-xs font-semibold text-white/60 hover:text-white" onClick={openInstances}>
          {t("play.home.seeAll")}
        </button>
      </div>
      <div className="grid grid-cols-2 gap-3">
        {recent.map((entry) => {
          const isSelected = selected?.id === entry.id;
          return (
            <div
              key={entry.id}
              role="button"
              tabIndex={0}
              data-testid="recent-card"
              onClick={() => launcher.selectInstance(entry)}
              onDoubleClick={() => launcher.openInstance(entry)}
              onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && launcher.selectInstance(entry)}
              className={`glass-panel group relative flex ${SLOT_HEIGHT} cursor-pointer items-center gap-3 overflow-hidden p-3 ${isSelected ? "ring-2 ring-emerald-400/70" : ""}`}
            >
              <InstanceBackdrop id={entry.id} />
              <div className="relative">
                <InstanceAvatar id={entry.id} name={entry.name} sizeClass="h-12 w-12" />
              </div>
              <div className="relative min-w-0 flex-1">
                <div className="flex items-center gap-2">
                  <CutText text={entry.name} className="font-semibold" />
                  {isSelected && <span className="shrink-0 rounded-full bg-emerald-500/25 px-2 text-[10px] font-bold text-emerald-200">{t("play.home.selectedBadge")}</span>}
                </div>
                <div className="ui-meta truncate">
                  {entry.game_version} · {entry.loader}
                </div>
                <div className="ui-caption mt-0.5 flex items-center gap-3">
                  <span className="flex items-center gap-1">
                    <img src="/launcher-assets/clock.png" alt="" className="h-3 w-3" />
                    {formatPlaytimeShort(language, entry.play_time_seconds)}
                  </span>
                  <span>{t("play.home.modsCount", { count: entry.mods_count })}</span>
                </div>
              </div>
              <button
                className="accent-bg absolute right-3 rounded-full p-2 opacity-0 shadow-soft transition-opacity group-hover:opacity-100"
                title={t("play.home.playTitle")}
                onClick={(e) => {
                  e.stopPropagation();
                  void launcher.game.quickLaunch(entry);
                }}
              >
                <Play className="h-4 w-4" />
              </button>
            </div>
          );
        })}
        {Array.from({ length: empty }, (_, i) => (
          <button key={`empty-${i}`} onClick={openInstances} className={`glass-inset flex ${SLOT_HEIGHT} items-center justify-center gap-2 text-sm text-white/50 hover:text-white/80 ${i > 0 ? "opacity-50" : ""}`}>
            {i === 0 && (
              <>
                <img src="/launcher-assets/modpack_icon.png" alt="" className="h-7 w-7 opacity-80" />
                {list.length === 0 ? t("play.home.emptyCreate") : t("play.home.emptySlot")}
              </>
            )}
          </button>
        ))}
      </div>
    </section>
  );
}
