// The export dialog: the instance's file tree with the user's choice, a numbered preview (only
// the latest answer counts) that also runs by itself after changes, and the export run, whose
// progress and end arrive as events while the dialog is open.
import { errorText } from "../../bridge/core";
import type { ExportFormat } from "../../bridge/commands";
import type { ExportFinishedPayload, ExportProgressPayload, FileNode, PreviewResult } from "../../bridge/records";
import type { Unlisten } from "../deps";
import { newJobId } from "../job-waits";
import { Store } from "../store";
import { DEFAULT_IGNORES, defaultSelection, ignoresFromText, presetSelection, tick, toggleWhole } from "./export-tree";
import type { DialogHost } from "./host";

export const AUTO_PREVIEW_MS = 450;
export const PREVIEW_LIST_LIMIT = 400;
export const SKIPPED_LIST_LIMIT = 80;

export interface ExportFinished {
  path: string;
  resolvedCount: number;
  overrideCount: number;
  skipped: string[];
}

export interface ExportState {
  open: boolean;
  profileId: string | null;
  // The instance whose tree is loaded; the tree and the choice stay until another one opens.
  treeFor: string | null;
  tree: FileNode[] | null;
  loadingTree: boolean;
  selection: ReadonlySet<string>;
  expanded: ReadonlySet<string>;
  search: string;
  ignores: string;
  format: ExportFormat;
  previewing: boolean;
  preview: PreviewResult | null;
  exporting: boolean;
  // The id of the export's native job while it runs, whose wait the dialog shows.
  exportJob: string | null;
  progress: ExportProgressPayload | null;
  speed: number | null;
  finished: ExportFinished | null;
}

const EMPTY = new Set<string>();

export class ExportDialog {
  readonly state = new Store<ExportState>({
    open: false,
    profileId: null,
    treeFor: null,
    tree: null,
    loadingTree: false,
    selection: EMPTY,
    expanded: EMPTY,
    search: "",
    ignores: DEFAULT_IGNORES,
    format: "mrpack",
    previewing: false,
    preview: null,
    exporting: false,
    exportJob: null,
    progress: null,
    speed: null,
    finished: null,
  });
  private previewRun = 0;
  private treeRun = 0;
  private timer: number | null = null;
  private sample: { at: number; bytes: number } | null = null;
  private unlisten: Unlisten[] = [];

  constructor(private readonly host: DialogHost) {}

  async open(profileId: string): Promise<void> {
    this.state.update({ open: true, profileId, finished: null, progress: null, speed: null, preview: null, search: "" });
    this.sample = null;
    await this.subscribe();
    if (this.state.get().treeFor !== profileId || !this.state.get().tree) {
      this.state.update({ tree: null, treeFor: null, selection: EMPTY, expanded: EMPTY });
      await this.loadTree();
    }
    else this.schedulePreview();
  }

  // Refused while an export runs.
  close(): boolean {
    if (this.state.get().exporting) return false;
    this.cancelTimer();
    this.previewRun++;
    for (const off of this.unlisten) off();
    this.unlisten = [];
    this.state.update({ open: false, previewing: false });
    return true;
  }

  // The dialog went away with its screen: a running export goes on natively, unobserved.
  detach(): void {
    this.state.update({ exporting: false, exportJob: null, progress: null });
    this.close();
  }

  async loadTree(): Promise<void> {
    const buildId = this.state.get().profileId;
    if (!buildId) return;
    const run = ++this.treeRun;
    this.state.update({ loadingTree: true });
    try {
      const answer = await this.host.deps.call("list_build_files", { buildId });
      if (run !== this.treeRun) return;
      const tree = Array.isArray(answer) ? answer : [];
      this.state.update({
        tree,
        treeFor: buildId,
        selection: defaultSelection(tree),
        expanded: EMPTY,
        search: "",
        ignores: DEFAULT_IGNORES,
        loadingTree: false,
      });
      this.schedulePreview();
    } catch {
      if (run !== this.treeRun) return;
      this.state.update({ tree: null, treeFor: null, selection: EMPTY, loadingTree: false, preview: null });
      this.host.notify("error", "modpacks.export.readFilesFailed");
    }
  }

  tickNode(node: FileNode, on: boolean): void {
    const s = this.state.get();
    if (!s.tree || s.exporting) return;
    this.choose(tick(s.tree, s.selection, node, on));
  }

  toggleChip(node: FileNode): void {
    const s = this.state.get();
    if (!s.tree || s.exporting) return;
    this.choose(toggleWhole(s.tree, s.selection, node));
  }

  preset(preset: "recommended" | "minimal" | "full"): void {
    const s = this.state.get();
    if (!s.tree || s.exporting) return;
    this.choose(presetSelection(s.tree, preset));
  }

  clearAll(): void {
    if (this.state.get().exporting) return;
    this.choose(new Set());
  }

  toggleExpanded(path: string): void {
    const expanded = new Set(this.state.get().expanded);
    if (expanded.has(path)) expanded.delete(path);
    else expanded.add(path);
    this.state.update({ expanded });
  }

  setSearch(search: string): void {
    this.state.update({ search });
  }

  setIgnores(ignores: string): void {
    this.state.update({ ignores });
    this.schedulePreview();
  }

  setFormat(format: ExportFormat): void {
    if (this.state.get().exporting || this.state.get().format === format) return;
    this.state.update({ format });
    this.schedulePreview();
  }

  async preview(silent = false): Promise<void> {
    this.cancelTimer();
    const s = this.state.get();
    const buildId = s.treeFor;
    if (!buildId || !s.tree) return;
    const run = ++this.previewRun;
    if (s.selection.size === 0) {
      this.state.update({ preview: null, previewing: false });
      if (!silent) this.host.notify("warning", "modpacks.export.selectAtLeastOnePath");
      return;
    }
    this.state.update({ previewing: true });
    try {
      const preview = await this.host.deps.call("preview_export", {
        buildId,
        selected: [...s.selection],
        ignores: ignoresFromText(s.ignores),
        format: s.format,
      });
      if (run !== this.previewRun) return;
      this.state.update({ preview, previewing: false });
    } catch {
      if (run !== this.previewRun) return;
      this.state.update({ previewing: false });
      if (!silent) this.host.notify("error", "modpacks.export.previewFailed");
    }
  }

  async exportBuild(): Promise<void> {
    const s = this.state.get();
    const buildId = s.treeFor;
    if (!buildId || s.exporting) return;
    if (s.selection.size === 0) {
      this.host.notify("warning", "modpacks.export.selectAtLeastOnePath");
      return;
    }
    const name = this.host.instance(buildId)?.name ?? buildId;
    const filter = s.format === "mrpack" ? { name: "Modrinth pack", extensions: ["mrpack"] } : { name: "Zip archive", extensions: ["zip"] };
    const outPath = await this.host.saveFile(`${name}-${buildId}.${s.format}`, filter);
    if (!outPath || !outPath.trim()) return;
    this.cancelTimer();
    this.sample = null;
    const jobId = newJobId("export");
    this.state.update({ exporting: true, exportJob: jobId, progress: { bytes_written: 0, total_bytes: 0, current_file: "" }, finished: null, speed: null });
    try {
      await this.host.deps.call("export_build", {
        buildId,
        selected: [...s.selection],
        ignores: ignoresFromText(s.ignores),
        format: s.format,
        outPath,
        jobId,
      });
    } catch (error) {
      this.state.update({ exporting: false, exportJob: null, progress: null });
      this.host.notify("error", "modpacks.export.failed", { msg: errorText(error) });
    }
  }

  progressed(p: ExportProgressPayload): void {
    if (!p || typeof p !== "object") return;
    const now = this.host.deps.clock.now();
    const bytes = Number(p.bytes_written) || 0;
    let speed = this.state.get().speed;
    if (this.sample && bytes >= this.sample.bytes) speed = ((bytes - this.sample.bytes) * 1000) / Math.max(1, now - this.sample.at);
    this.sample = { at: now, bytes };
    this.state.update({ progress: p, speed });
  }

  ended(p: ExportFinishedPayload): void {
    const r = p && typeof p === "object" ? p : ({} as Partial<ExportFinishedPayload>);
    const count = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
    this.state.update({
      finished: {
        path: typeof r.path === "string" ? r.path : "",
        skipped: Array.isArray(r.skipped_files) ? r.skipped_files.map(String) : [],
        resolvedCount: count(r.resolved_count),
        overrideCount: count(r.override_count),
      },
      exporting: false,
      exportJob: null,
      progress: null,
    });
    this.host.notify("success", "modpacks.export.finished");
  }

  async revealResult(): Promise<void> {
    const path = this.state.get().finished?.path;
    if (path) await this.host.reveal(path).catch((e) => this.host.deps.log("Не удалось открыть папку экспорта:", e));
  }

  private choose(selection: Set<string>): void {
    this.state.update({ selection });
    this.schedulePreview();
  }

  private schedulePreview(): void {
    this.cancelTimer();
    const s = this.state.get();
    if (!s.open || s.exporting || !s.tree) return;
    this.timer = this.host.deps.clock.setTimeout(() => {
      this.timer = null;
      const now = this.state.get();
      if (now.open && !now.exporting && now.tree) void this.preview(true);
    }, AUTO_PREVIEW_MS);
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.host.deps.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  private async subscribe(): Promise<void> {
    if (this.unlisten.length > 0) return;
    const events = this.host.deps.events;
    const offs = await Promise.all([
      events.listen<ExportProgressPayload>("export-progress", (p) => this.progressed(p)),
      events.listen<ExportFinishedPayload>("export-finished", (p) => this.ended(p)),
    ]).catch((error) => {
      this.host.deps.log("Не удалось подписаться на события экспорта:", error);
      return [] as Unlisten[];
    });
    if (this.state.get().open) this.unlisten = offs;
    else offs.forEach((off) => off());
  }
}
