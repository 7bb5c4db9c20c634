// The screenshots gallery of one instance: the list, thumbnails asked for as tiles come into view
// (at most three native requests at once, 48 kept) and the large preview of the selected shot.
import { errorText } from "../../bridge/core";
import type { ScreenshotInfo } from "../../bridge/records";
import { Store } from "../store";
import type { DialogHost } from "./host";

export const THUMBNAIL_SIZE = 256;
export const PREVIEW_SIZE = 1280;
export const THUMBNAIL_CACHE_LIMIT = 48;
export const THUMBNAIL_CONCURRENCY = 3;

export interface ScreenshotsState {
  profileId: string | null;
  list: ScreenshotInfo[];
  loading: boolean;
  selected: string | null;
  // Name -> data URI, in the order they were first stored.
  thumbs: ReadonlyMap<string, string>;
  preview: { name: string; uri: string | null; loading: boolean } | null;
}

export class Screenshots {
  readonly state = new Store<ScreenshotsState>({ profileId: null, list: [], loading: false, selected: null, thumbs: new Map(), preview: null });
  // Bumped on every reset, so answers for an older list or instance are dropped.
  private generation = 0;
  private readonly queue: string[] = [];
  private readonly waiting = new Set<string>();
  private running = 0;

  constructor(private readonly host: DialogHost) {}

  open(profileId: string): void {
    if (this.state.get().profileId !== profileId) this.state.update({ selected: null });
    this.state.update({ profileId });
    void this.reload();
  }

  close(): void {
    this.reset();
    this.state.set({ profileId: null, list: [], loading: false, selected: null, thumbs: new Map(), preview: null });
  }

  async reload(): Promise<void> {
    const profileId = this.state.get().profileId;
    if (!profileId) return;
    this.reset();
    const generation = this.generation;
    this.state.update({ loading: true, thumbs: new Map() });
    let list: ScreenshotInfo[] = [];
    try {
      const answer = await this.host.deps.call("list_screenshots", { profileId });
      list = Array.isArray(answer) ? answer : [];
    } catch (error) {
      this.host.deps.log("Не удалось загрузить скриншоты:", error);
    }
    if (generation !== this.generation) return;
    const selected = this.state.get().selected;
    const keep = selected !== null && list.some((s) => s.name === selected);
    this.state.update({ list, loading: false });
    this.select(keep ? selected : (list[0]?.name ?? null));
  }

  select(name: string | null): void {
    const s = this.state.get();
    if (name === s.selected && s.preview?.name === name) return;
    this.state.update({ selected: name, preview: name ? { name, uri: null, loading: true } : null });
    if (!name || !s.profileId) return;
    this.want(name);
    const generation = this.generation;
    const profileId = s.profileId;
    this.host.deps
      .call("get_screenshot_thumbnail", { profileId, name, maxSize: PREVIEW_SIZE })
      .then(
        (uri) => (typeof uri === "string" && uri ? uri : null),
        () => null,
      )
      .then((uri) => {
        if (generation !== this.generation || this.state.get().selected !== name) return;
        this.state.update({ preview: { name, uri, loading: false } });
      });
  }

  // A tile came into view, or its shot was selected.
  want(name: string): void {
    if (this.state.get().thumbs.has(name) || this.waiting.has(name)) return;
    this.waiting.add(name);
    this.queue.push(name);
    this.pump();
  }

  async remove(name: string): Promise<void> {
    const profileId = this.state.get().profileId;
    if (!profileId) return;
    if (!this.host.confirm(this.host.text("modpacks.screenshots.deleteConfirm", { name }))) return;
    try {
      await this.host.deps.call("delete_screenshot", { profileId, name });
    } catch (error) {
      this.host.notify("error", "modpacks.screenshots.deleteFailed", { msg: errorText(error) });
      return;
    }
    const s = this.state.get();
    const thumbs = new Map(s.thumbs);
    thumbs.delete(name);
    const wasSelected = s.selected === name;
    this.state.update({
      list: s.list.filter((x) => x.name !== name),
      thumbs,
      selected: wasSelected ? null : s.selected,
      preview: wasSelected ? null : s.preview,
    });
    this.host.notify("success", "modpacks.screenshots.deleted");
  }

  async openShot(name: string): Promise<void> {
    const profileId = this.state.get().profileId;
    if (!profileId) return;
    await this.host.deps
      .call("open_screenshot", { profileId, name })
      .catch((error) => this.host.notify("error", "modpacks.screenshots.openFailed", { msg: errorText(error) }));
  }

  async openFolder(): Promise<void> {
    const profileId = this.state.get().profileId;
    if (!profileId) return;
    await this.host.deps
      .call("open_screenshots_folder", { profileId })
      .catch((error) => this.host.notify("error", "modpacks.screenshots.openFolderFailed", { msg: errorText(error) }));
  }

  private reset(): void {
    this.generation++;
    this.queue.length = 0;
    this.waiting.clear();
  }

  private pump(): void {
    while (this.running < THUMBNAIL_CONCURRENCY && this.queue.length > 0) {
      const name = this.queue.shift()!;
      const profileId = this.state.get().profileId;
      if (!profileId) return;
      const generation = this.generation;
      this.running++;
      this.host.deps
        .call("get_screenshot_thumbnail", { profileId, name, maxSize: THUMBNAIL_SIZE })
        .then(
          (uri) => {
            if (generation === this.generation && typeof uri === "string" && uri) this.store(name, uri);
          },
          () => {},
        )
        .finally(() => {
          this.running--;
          if (generation === this.generation) this.waiting.delete(name);
          this.pump();
        });
    }
  }

  private store(name: string, uri: string): void {
    const thumbs = new Map(this.state.get().thumbs);
    thumbs.set(name, uri);
    while (thumbs.size > THUMBNAIL_CACHE_LIMIT) thumbs.delete(thumbs.keys().next().value!);
    this.state.update({ thumbs });
  }
}
