// The account tools of the skin viewer (a signed-in Microsoft account): the cape picker, a skin
// copied from another player, an uploaded skin and the skin library. Every answer is tied to
// the account it was asked for: after a reset or tear-down it is dropped.
import type { Invoker } from "../../bridge/commands";
import { Store } from "../store";
import type { Raster } from "./raster";
import {
  applyMcSkinByUsername,
  fetchMcCapes,
  fetchMcSkins,
  fetchMcTextureDataUrl,
  findActiveCape,
  selectMcSkin,
  setActiveCape,
  uploadMcSkin,
  type McCape,
  type McSkin,
} from "./skin-library";

export type ToolPopup = "username" | "upload" | "library";
export type LoadStatus = "idle" | "loading" | "error" | "ready";

export interface SkinToolsState {
  capes: { status: LoadStatus; items: McCape[]; choosing: boolean };
  capeOpen: boolean;
  // Cape id -> its 56 x 32 thumbnail.
  capeThumbs: Record<string, string>;
  library: { status: LoadStatus; items: McSkin[]; choosing: boolean; failure: string | null };
  // Skin id -> its texture as a data URL.
  skinThumbs: Record<string, string>;
  popup: ToolPopup | null;
  username: { text: string; applying: boolean; failure: string | null; applied: string | null };
  upload: { variant: "classic" | "slim"; file: string | null; uploading: boolean; failure: string | null };
  // The skin the tools produced, shown in place of the account's until reset.
  override: string | null;
  // The cape the viewer wears: a texture URL, null for none.
  cape: string | null;
}

export const initialToolsState = (): SkinToolsState => ({
  capes: { status: "idle", items: [], choosing: false },
  capeOpen: false,
  capeThumbs: {},
  library: { status: "idle", items: [], choosing: false, failure: null },
  skinThumbs: {},
  popup: null,
  username: { text: "", applying: false, failure: null, applied: null },
  upload: { variant: "classic", file: null, uploading: false, failure: null },
  override: null,
  cape: null,
});

export interface SkinToolsEnv {
  call: Invoker;
  raster: Raster;
  // The framework's file dialog for one PNG; null when cancelled.
  pickPng(): Promise<string | null>;
}

// Thumbnails are drawn once per texture for the page's life.
const THUMBNAILS = new Map<string, Promise<string>>();

const failureText = (error: unknown) => (error instanceof Error ? error.message : typeof error === "string" ? error : "");

export class SkinTools {
  readonly state = new Store<SkinToolsState>(initialToolsState());
  private generation = 0;

  constructor(private readonly env: SkinToolsEnv) {}

  // A new account (or the tools switched on or off): everything starts again.
  reset(enabled: boolean): void {
    this.generation++;
    this.state.set(initialToolsState());
    if (!enabled) return;
    void this.loadCapes();
    void this.loadLibrary();
  }

  dispose(): void {
    this.generation++;
  }

  async loadCapes(): Promise<void> {
    const run = this.run();
    this.patch("capes", { status: "loading" });
    try {
      const items = await fetchMcCapes(this.env.call);
      if (!run.current()) return;
      this.patch("capes", { status: "ready", items });
      this.thumbnails(items, run);
      void this.wear(findActiveCape(items), run);
    } catch {
      if (run.current()) this.patch("capes", { status: "error" });
    }
  }

  async chooseCape(capeId: string | null): Promise<void> {
    if (this.state.get().capes.choosing) return;
    const run = this.run();
    this.patch("capes", { choosing: true });
    try {
      const items = await setActiveCape(this.env.call, capeId);
      if (!run.current()) return;
      this.patch("capes", { status: "ready", items, choosing: false });
      this.thumbnails(items, run);
      await this.wear(findActiveCape(items), run);
    } catch {
      if (run.current()) this.patch("capes", { status: "error", choosing: false });
    }
  }

  async loadLibrary(): Promise<void> {
    const run = this.run();
    this.patch("library", { status: "loading", failure: null });
    try {
      const items = await fetchMcSkins(this.env.call);
      if (!run.current()) return;
      this.patch("library", { status: "ready", items });
      for (const skin of items) {
        if (this.state.get().skinThumbs[skin.id]) continue;
        void fetchMcTextureDataUrl(this.env.call, skin.url).then((src) => {
          if (src && run.current()) this.state.update({ skinThumbs: { ...this.state.get().skinThumbs, [skin.id]: src } });
        });
      }
    } catch {
      if (run.current()) this.patch("library", { status: "error" });
    }
  }

  async selectSkin(skinId: string): Promise<void> {
    if (this.state.get().library.choosing) return;
    const run = this.run();
    this.patch("library", { choosing: true, failure: null });
    try {
      const skin = await selectMcSkin(this.env.call, skinId);
      if (!run.current()) return;
      this.state.update({ override: skin });
      this.patch("library", { choosing: false });
      await this.loadLibrary();
    } catch (error) {
      if (run.current()) this.patch("library", { choosing: false, failure: failureText(error) });
    }
  }

  setUsername(text: string): void {
    this.patch("username", { text });
  }

  async applyUsername(): Promise<void> {
    const { text, applying } = this.state.get().username;
    if (applying) return;
    const run = this.run();
    this.patch("username", { applying: true, failure: null });
    try {
      const skin = await applyMcSkinByUsername(this.env.call, text);
      if (!run.current()) return;
      this.state.update({ override: skin });
      this.patch("username", { applying: false, applied: text.trim() });
    } catch (error) {
      if (run.current()) this.patch("username", { applying: false, failure: failureText(error) });
    }
  }

  // Drops the copied skin from the view; the account's skin on the server stays as it is.
  resetUsername(): void {
    this.state.update({ override: null });
    this.patch("username", { applied: null, failure: null });
  }

  setVariant(variant: "classic" | "slim"): void {
    this.patch("upload", { variant });
  }

  async pickFile(): Promise<void> {
    const run = this.run();
    const file = await this.env.pickPng().catch(() => null);
    if (file && run.current()) this.patch("upload", { file, failure: null });
  }

  // The page never reads the file: the native side checks and sends it.
  async upload(): Promise<void> {
    const { file, variant, uploading } = this.state.get().upload;
    if (!file || uploading) return;
    const run = this.run();
    this.patch("upload", { uploading: true, failure: null });
    try {
      const skin = await uploadMcSkin(this.env.call, file, variant);
      if (!run.current()) return;
      this.state.update({ override: skin, popup: null });
      this.patch("upload", { uploading: false, file: null });
      await this.loadLibrary();
    } catch (error) {
      if (run.current()) this.patch("upload", { uploading: false, failure: failureText(error) });
    }
  }

  // One tool pop-up at a time; opening one closes the cape picker.
  togglePopup(popup: ToolPopup): void {
    this.state.update({ popup: this.state.get().popup === popup ? null : popup, capeOpen: false });
  }

  toggleCapes(): void {
    this.state.update({ capeOpen: !this.state.get().capeOpen, popup: null });
  }

  closePopups(): void {
    if (this.state.get().popup) this.state.update({ popup: null });
  }

  closeCapes(): void {
    if (this.state.get().capeOpen) this.state.update({ capeOpen: false });
  }

  // Escape closes the tool pop-ups first, then the cape picker; true when it closed something.
  escape(): boolean {
    const s = this.state.get();
    if (s.popup) this.state.update({ popup: null });
    else if (s.capeOpen) this.state.update({ capeOpen: false });
    else return false;
    return true;
  }

  private async wear(cape: McCape | null, run: { current(): boolean }): Promise<void> {
    const texture = cape ? await fetchMcTextureDataUrl(this.env.call, cape.url) : null;
    if (run.current()) this.state.update({ cape: texture });
  }

  private thumbnails(capes: McCape[], run: { current(): boolean }): void {
    for (const cape of capes) {
      if (this.state.get().capeThumbs[cape.id]) continue;
      void this.capeThumbnail(cape.url)
        .then((src) => {
          if (run.current()) this.state.update({ capeThumbs: { ...this.state.get().capeThumbs, [cape.id]: src } });
        })
        .catch(() => {});
    }
  }

  private capeThumbnail(url: string): Promise<string> {
    const key = `${url}@assembled-v2`;
    let thumb = THUMBNAILS.get(key);
    if (!thumb) {
      thumb = fetchMcTextureDataUrl(this.env.call, url).then(async (texture) => {
        const png = await this.env.raster.fetchPng(texture ?? url, "Cape");
        return this.env.raster.capeThumbnail(png);
      });
      thumb.catch(() => THUMBNAILS.delete(key));
      THUMBNAILS.set(key, thumb);
    }
    return thumb;
  }

  private run(): { current(): boolean } {
    const generation = this.generation;
    return { current: () => generation === this.generation };
  }

  private patch<K extends "capes" | "library" | "username" | "upload">(key: K, patch: Partial<SkinToolsState[K]>): void {
    this.state.update({ [key]: { ...this.state.get()[key], ...patch } } as Partial<SkinToolsState>);
  }
}
