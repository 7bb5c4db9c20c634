import { ArrowLeft, Download, ExternalLink } from "lucide-react";
import { useMemo, useState } from "react";
import { openUrl } from "../../bridge/opener";
import { endpoints } from "../../bridge/endpoints";
import { useT } from "../../shell/launcher-context";
import { projectSiteUrl } from "../../state/mods/project";
import type { ProjectDetail } from "../../state/mods/records";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { Description, Gallery } from "./Description";
import { formatCount, ProjectIcon } from "./ResultList";
import { useBrowser } from "./use-browser";
import { VersionsTab } from "./VersionsTab";
import { isWebAddress } from "../../state/web-address";
import { Skeleton } from "../../widgets/Skeletons";

const open = (url: string | undefined) => isWebAddress(url) && void openUrl(url.trim()).catch(() => {});

function Links({ project }: { project: ProjectDetail }) {
  const t = useT();
  const links = (["wiki", "issues", "source", "discord"] as const).filter((k) => isWebAddress(project.links[k]));
  if (links.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-2" data-testid="mods-links">
      {links.map((k) => (
        <Button key={k} size="sm" variant="secondary" onClick={() => open(project.links[k])}>
          <ExternalLink className="h-3.5 w-3.5" />
          {t(`mods.detail.${k}`)}
        </Button>
      ))}
    </div>
  );
}

function Header({ project }: { project: ProjectDetail }) {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  const installed = browser.isInstalled(project.key, s);
  const installing = s.installingKey === (s.detail.key ?? project.key);
  const site = () => projectSiteUrl(endpoints(), s.provider, s.provider === "modrinth" ? project.project_type || s.type : s.type, project.slug || s.detail.slug);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <Button size="sm" variant="ghost" onClick={() => browser.closeProject()} data-testid="mods-back">
          <ArrowLeft className="h-4 w-4" />
          {t("mods.backToList")}
        </Button>
        <div className="flex-1" />
        {(s.type !== "modpack" || s.provider === "modrinth") && !installed && (
          <Button
            size="sm"
            variant="primary"
            loading={installing}
            loadingLabel={t("mods.installing")}
            disabled={s.importBusy || installing}
            onClick={() => void browser.installs.quickInstall({ key: s.detail.key ?? project.key, slug: project.slug, title: project.title, description: project.summary, downloads: project.downloads, follows: project.follows, author: project.author, project_type: project.project_type, icon_url: project.icon_url })}
            data-testid="mods-detail-install"
          >
            <Download className="h-4 w-4" />
            {t("mods.quickInstall")}
          </Button>
        )}
        <Button size="sm" variant="secondary" onClick={() => open(site())} data-testid="mods-open-site">
          <ExternalLink className="h-4 w-4" />
          {t(s.provider === "modrinth" ? "mods.openOnModrinth" : "mods.openOnCurseforge")}
        </Button>
      </div>
      <div className="flex gap-4">
        <ProjectIcon url={project.icon_url} size={64} label={t("mods.noIcon")} />
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h1 className="ui-title min-w-0 truncate" data-testid="mods-detail-title" title={project.title} data-tip-overflow>
              {project.title}
            </h1>
            {installed && <span className="rounded-md bg-emerald-500/20 px-1.5 py-0.5 text-xs font-semibold text-emerald-200">{t("mods.installed")}</span>}
            <span className="glass-chip px-1.5 py-0.5 text-[10px] uppercase tracking-wide text-white/60">{project.project_type}</span>
          </div>
          <div className="ui-caption mt-1 flex flex-wrap gap-x-3">
            <span>by {project.author}</span>
            <span className="inline-flex items-center gap-1">
              <Download className="h-3 w-3" />
              {formatCount(project.downloads)}
            </span>
            {s.provider === "modrinth" && project.follows > 0 && <span>★ {formatCount(project.follows)}</span>}
          </div>
          {project.summary && <div className="ui-body mt-1.5 text-white/75">{project.summary}</div>}
          {project.categories.length > 0 && (
            <div className="mt-2 flex flex-wrap gap-1">
              {project.categories.map((c) => (
                <span key={c} className="glass-chip px-2 py-0.5 text-[11px] text-white/70 first-letter:uppercase">
                  {c.replace(/-/g, " ")}
                </span>
              ))}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}

function PageSkeleton() {
  return (
    <div className="flex flex-col gap-3" aria-busy data-testid="mods-detail-loading">
      <Skeleton className="h-8 w-32 rounded-lg" />
      <div className="flex gap-4">
        <Skeleton className="h-16 w-16 rounded-xl" />
        <div className="flex flex-1 flex-col gap-2">
          <Skeleton className="h-5 w-1/3 rounded" />
          <Skeleton className="h-3 w-1/2 rounded" soft />
        </div>
      </div>
      <Skeleton className="h-40 rounded-xl" soft />
    </div>
  );
}

export function ProjectPage() {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  const [tab, setTab] = useState<"description" | "versions">("description");
  const rowCount = useMemo(() => browser.rows(s).length, [browser, s.versions, s.type, s.gameVersion, s.loader]); // eslint-disable-line react-hooks/exhaustive-deps
  const project = s.detail.project;
  if (!project) {
    if (s.detail.loading) return <PageSkeleton />;
    return (
      <div className="flex flex-col items-start gap-3" data-testid="mods-detail-failed">
        <Button size="sm" variant="ghost" onClick={() => browser.closeProject()} data-testid="mods-back">
          <ArrowLeft className="h-4 w-4" />
          {t("mods.backToList")}
        </Button>
        <div className="text-sm text-red-200">{s.detail.error || t("mods.detail.loadFailed")}</div>
      </div>
    );
  }
  return (
    <div className="mods-detail-panel-animate glass-panel flex h-full min-h-0 flex-col gap-4 p-4" data-testid="mods-detail" data-key={s.detail.key}>
      <Header project={project} />
      <div role="tablist" className="flex gap-1 border-b border-white/10">
        {(["description", "versions"] as const).map((id) => (
          <button
            key={id}
            role="tab"
            type="button"
            aria-selected={tab === id}
            data-testid={`mods-tab-${id}`}
            className={`-mb-px border-b-2 px-3 py-1.5 text-sm font-semibold ${tab === id ? "border-[var(--accent-color)] text-white" : "border-transparent text-white/55 hover:text-white"}`}
            onClick={() => setTab(id)}
          >
            {t(`mods.detail.${id}`)}
            {id === "versions" && rowCount > 0 ? ` (${rowCount})` : ""}
          </button>
        ))}
      </div>
      {tab === "description" ? (
        <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto pr-1">
          <Gallery images={project.gallery} />
          <Description project={project} />
          <Links project={project} />
        </div>
      ) : (
        <VersionsTab />
      )}
    </div>
  );
}
