import { Download, Heart, PackageSearch } from "lucide-react";
import { memo, useState } from "react";
import { useT } from "../../shell/launcher-context";
import { PAGE_SIZE, type ContentProject, type Layout } from "../../state/mods/records";
import { useSelected, useStore } from "../../state/react";
import { EmptyState } from "../../widgets/EmptyState";
import { MessageLines } from "../../widgets/MessageLines";
import { Spinner } from "../../widgets/Spinner";
import { useBrowser } from "./use-browser";
import { ContentCardSkeleton } from "../../widgets/Skeletons";

// Counts use the Russian grouping whatever the interface language.
export const formatCount = (n: number) => n.toLocaleString("ru-RU");

export function ProjectIcon({ url, size, label }: { url?: string; size: number; label: string }) {
  const [broken, setBroken] = useState(false);
  const box = { width: size, height: size };
  if (!url || broken) {
    return (
      <div style={box} className="flex shrink-0 items-center justify-center rounded-xl bg-white/5 text-center text-[10px] leading-tight text-white/40">
        {label}
      </div>
    );
  }
  return <img src={url} alt="" style={box} loading="lazy" className="shrink-0 rounded-xl object-cover" onError={() => setBroken(true)} />;
}

// A card follows only what it shows of the browser's state, so a keystroke, a page's loading
// flag or another card's installed state draws none of the others again.
const Card = memo(function Card({ project, layout }: { project: ContentProject; layout: Layout }) {
  const browser = useBrowser();
  const t = useT();
  const installed = useSelected(browser.state, (s) => browser.isInstalled(project.key, s));
  const installing = useSelected(browser.state, (s) => s.installingKey === project.key);
  const busy = useSelected(browser.state, (s) => s.installingKey !== null);
  const provider = useSelected(browser.state, (s) => s.provider);
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="mods-card"
      data-key={project.key}
      data-installed={installed || undefined}
      className={`glass-panel group relative flex cursor-pointer gap-3 p-3 text-left transition-colors hover:bg-white/[0.07] ${installed ? "border border-emerald-400/60" : ""} ${layout === "grid" ? "flex-col" : "items-center"}`}
      onClick={() => void browser.openProject(project)}
      onKeyDown={(e) => e.key === "Enter" && void browser.openProject(project)}
    >
      <div className="flex min-w-0 flex-1 gap-3">
        <ProjectIcon url={project.icon_url} size={48} label={t("mods.noIcon")} />
        <div className="min-w-0 flex-1">
          <div className="flex min-w-0 items-center gap-2">
            <span className="truncate font-semibold text-white" title={project.title} data-tip-overflow>{project.title}</span>
            {project.project_type && <span className="glass-chip shrink-0 px-1.5 py-0.5 text-[10px] uppercase tracking-wide text-white/60">{project.project_type}</span>}
            {installed && <span className="shrink-0 rounded-md bg-emerald-500/20 px-1.5 py-0.5 text-[10px] font-semibold text-emerald-200">{t("mods.installed")}</span>}
          </div>
          {project.description && <div className="ui-meta mt-0.5 line-clamp-2">{project.description}</div>}
          <div className="ui-caption mt-1 flex flex-wrap items-center gap-x-3 gap-y-0.5">
            {project.author && <span>by {project.author}</span>}
            <span className="inline-flex items-center gap-1">
              <Download className="h-3 w-3" />
              {formatCount(project.downloads)}
            </span>
            {provider === "modrinth" && project.follows > 0 && (
              <span className="inline-flex items-center gap-1">
                <Heart className="h-3 w-3" />
                {formatCount(project.follows)}
              </span>
            )}
          </div>
        </div>
      </div>
      {!installed && (
        <button
          type="button"
          title={t("mods.quickInstall")}
          data-testid="mods-quick-install"
          disabled={busy}
          className={`accent-bg inline-flex shrink-0 items-center justify-center gap-1.5 self-end rounded-lg px-3 py-1.5 text-xs font-semibold text-white shadow-soft transition-opacity disabled:cursor-not-allowed ${installing ? "opacity-100" : "opacity-0 group-hover:opacity-100 group-focus-within:opacity-100 disabled:group-hover:opacity-50"}`}
          onClick={(e) => {
            e.stopPropagation();
            void browser.installs.quickInstall(project);
          }}
        >
          {installing && <Spinner className="h-3.5 w-3.5" />}
          {installing ? t("mods.installing") : t("mods.quickInstall")}
        </button>
      )}
    </div>
  );
});

function Skeletons({ layout }: { layout: Layout }) {
  const t = useT();
  return (
    <div aria-label={t("mods.loadingPopular")} aria-busy className={layout === "grid" ? "grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3 2xl:grid-cols-4" : "flex flex-col gap-2"} data-testid="mods-skeletons">
      {Array.from({ length: layout === "grid" ? 8 : 5 }, (_, i) => (
        <ContentCardSkeleton key={i} layout={layout} />
      ))}
    </div>
  );
}

function Pager() {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  const total = browser.pageTotal(s);
  if (total <= PAGE_SIZE) return null;
  const pages = Math.max(1, Math.ceil(total / PAGE_SIZE));
  const button = "glass-control rounded-lg px-3 py-1.5 text-sm disabled:cursor-not-allowed disabled:opacity-40";
  return (
    <div className="flex items-center justify-center gap-3 py-2" data-testid="mods-pager">
      <button type="button" className={button} disabled={s.page === 0 || s.loading} onClick={() => browser.setPage(s.page - 1)} data-testid="mods-prev">
        {t("mods.prev")}
      </button>
      <span className="ui-meta">{t("mods.pageOf", { current: s.page + 1, total: pages })}</span>
      <button type="button" className={button} disabled={s.page + 1 >= pages || s.loading} onClick={() => browser.setPage(s.page + 1)} data-testid="mods-next">
        {t("mods.next")}
      </button>
    </div>
  );
}

export function ResultList() {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  const cards = browser.cards(s);
  const empty = browser.emptyText(s);
  return (
    <div className="flex flex-col gap-3" data-testid="mods-results" data-loading={s.loading || undefined}>
      {s.error && s.source === "catalog" && (
        <div className="rounded-xl border border-red-400/30 bg-red-500/10 px-3 py-2 text-sm text-red-100" data-testid="mods-error">
          <MessageLines message={s.error.text} detail={s.error.detail} className="font-medium" />
        </div>
      )}
      {s.loading && cards.length === 0 && s.source === "catalog" ? (
        <Skeletons layout={s.layout} />
      ) : cards.length === 0 ? (
        empty && <EmptyState compact icon={<PackageSearch className="h-6 w-6 text-white/60" />} title={t(empty)} />
      ) : (
        <div className={s.layout === "grid" ? "grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3 2xl:grid-cols-4" : "flex flex-col gap-2"} data-layout={s.layout}>
          {cards.map((p) => (
            <Card key={p.key} project={p} layout={s.layout} />
          ))}
        </div>
      )}
      <Pager />
    </div>
  );
}
