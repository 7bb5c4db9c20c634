// The open project: its page built from either provider's answer, and its page on the provider's
// web site.
import type { Endpoints } from "../../bridge/endpoints";
import { count, optionalText, remoteImage, text, texts, type ContentProject, type ContentType, type Provider, type ProjectDetail, record } from "./records";

const CURSEFORGE_SECTIONS: Partial<Record<string, string>> = { resourcepack: "texture-packs", shader: "customization", modpack: "modpacks" };

export function projectSiteUrl(sites: Pick<Endpoints, "modrinthSite" | "curseforgeSite">, provider: Provider, projectType: string, slug: string): string {
  const part = encodeURIComponent(slug);
  if (provider === "modrinth") return `${sites.modrinthSite}/${encodeURIComponent(projectType)}/${part}`;
  return `${sites.curseforgeSite}/minecraft/${CURSEFORGE_SECTIONS[projectType] ?? "mc-mods"}/${part}`;
}

function gallery(list: unknown): ProjectDetail["gallery"] {
  const out: ProjectDetail["gallery"] = [];
  for (const entry of Array.isArray(list) ? list : []) {
    const url = remoteImage(text(record(entry).url));
    if (url) out.push({ url, title: text(record(entry).title) });
  }
  return out;
}

// The card's author, when it names one, wins over the answer's.
function withCardAuthor(detail: ProjectDetail, card: ContentProject | undefined): ProjectDetail {
  return card?.author ? { ...detail, author: card.author } : detail;
}

export function modrinthDetail(answer: unknown, card: ContentProject | undefined, type: ContentType, sites: Pick<Endpoints, "modrinthSite" | "curseforgeSite">): ProjectDetail {
  const p = record(answer);
  const slug = text(p.slug);
  const projectType = text(p.project_type) || type;
  const detail: ProjectDetail = {
    key: text(p.id),
    slug,
    title: text(p.title),
    summary: text(p.description) || card?.description || "",
    body: text(p.body) || text(p.description),
    bodyFormat: "markdown",
    icon_url: remoteImage(text(p.icon_url)),
    downloads: count(p.downloads),
    follows: count(p.followers),
    author: card?.author || "—",
    project_type: projectType,
    categories: texts(p.categories).filter((c) => c !== ""),
    gallery: gallery(p.gallery),
    links: {
      website: slug ? projectSiteUrl(sites, "modrinth", projectType, slug) : undefined,
      wiki: optionalText(p.wiki_url),
      issues: optionalText(p.issues_url),
      source: optionalText(p.source_url),
      discord: optionalText(p.discord_url),
    },
  };
  return withCardAuthor(detail, card);
}

export function curseforgeDetail(answer: unknown, card: ContentProject | undefined, type: ContentType): ProjectDetail {
  const m = record(answer);
  const id = typeof m.id === "number" ? String(m.id) : text(m.id);
  const categories = (Array.isArray(m.categories) ? m.categories : []).map((c) => text(record(c).name)).filter((c) => c !== "");
  const detail: ProjectDetail = {
    key: id,
    slug: card?.slug || id,
    title: text(m.name),
    summary: text(m.summary) || card?.description || "",
    body: text(m.description) || text(m.summary),
    bodyFormat: "html",
    icon_url: remoteImage(text(m.thumbnailUrl)),
    downloads: count(m.downloadCount),
    follows: 0,
    author: text(m.author) || card?.author || "—",
    project_type: type,
    categories,
    gallery: gallery(m.screenshots),
    links: { website: optionalText(m.websiteUrl), wiki: optionalText(m.wikiUrl), issues: optionalText(m.issuesUrl), source: optionalText(m.sourceUrl) },
  };
  return withCardAuthor(detail, card);
}

