// Circular head pictures of accounts, friends and room members: the native heads first, then
// heads the page draws from skins, shared through one day-long cache.
import type { Invoker } from "../../bridge/commands";
import { DEFAULT_SKIN, hasAnyId, trimmed, type Appearance } from "./appearance";
import type { HeadCache } from "./head-cache";
import { initialAvatar } from "./initial-avatar";
import type { Raster } from "./raster";

export type AccountKind = "microsoft" | "ely" | "offline";

export interface HeadsEnv {
  call: Invoker;
  cache: HeadCache;
  raster: Raster;
  elySkinsBase(): string;
  log(message: string, error?: unknown): void;
}

export const elySkinUrl = (base: string, name: string) => `${base}/skins/${encodeURIComponent(name)}.png`;

export class Heads {
  // One request per cache key at a time: avatars of the same person shown together share it.
  private readonly inFlight = new Map<string, Promise<string | null>>();
  private readonly defaultHeads = new Map<number, Promise<string>>();

  constructor(private readonly env: HeadsEnv) {}

  // The head of the skin at `url`, drawn by the page.
  async headOfSkinUrl(url: string, size = 64): Promise<string> {
    const png = await this.env.raster.fetchPng(url, "Skin");
    return this.env.raster.headFromSkin(png, size);
  }

  defaultHead(size = 64): Promise<string> {
    let head = this.defaultHeads.get(size);
    if (!head) {
      head = this.headOfSkinUrl(DEFAULT_SKIN, size);
      head.catch(() => this.defaultHeads.delete(size));
      this.defaultHeads.set(size, head);
    }
    return head;
  }

  async elyHead(name: string | null | undefined, fallback: string, size = 64): Promise<string> {
    const nick = trimmed(name);
    if (!nick) return fallback;
    const found = await this.cached(nick.toLowerCase(), async () => {
      const native = await this.env.call("get_ely_avatar", { username: nick }).catch((error) => {
        this.env.log("get_ely_avatar failed", error);
        return null;
      });
      if (typeof native === "string" && native) return native;
      return this.headOfSkinUrl(elySkinUrl(this.env.elySkinsBase(), nick), size);
    });
    return found ?? fallback;
  }

  async profileHead(profile: Appearance, fallback: string, size = 64): Promise<string> {
    if (!hasAnyId(profile)) return this.defaultHead(size).catch(() => fallback);
    if (trimmed(profile.ely_username)) {
      const ely = await this.elyHead(profile.ely_username, fallback, size);
      if (ely !== fallback) return ely;
    }
    const uuid = trimmed(profile.mc_uuid);
    if (!uuid) return fallback;
    const found = await this.cached(`mc:${uuid.toLowerCase()}`, async () => {
      const native = await this.env.call("get_mc_avatar", { uuid });
      return typeof native === "string" && native ? native : null;
    });
    return found ?? fallback;
  }

  // A friend or room member: their head, or their initial when nothing names their skin.
  personAvatar(person: { nickname?: string | null; ely_username?: string | null; mc_uuid?: string | null }, size = 64): Promise<string> {
    const initial = initialAvatar(person.nickname);
    if (!trimmed(person.ely_username) && !trimmed(person.mc_uuid)) return Promise.resolve(initial);
    return this.profileHead(person, initial, size);
  }

  // An account's head, or null to keep its initial: offline accounts wear the default skin.
  accountAvatar(username: string | null | undefined, profile: Appearance | null | undefined, kind: AccountKind, size = 64): Promise<string | null> {
    const initial = initialAvatar(username);
    const fromHead = (head: Promise<string>) => head.then((src) => (src === initial ? null : src)).catch(() => null);
    if (kind === "offline") return fromHead(this.defaultHead(size));
    if (!trimmed(username) && !trimmed(profile?.ely_username)) return Promise.resolve(null);
    if (profile) return fromHead(this.profileHead(profile, initial, size));
    return fromHead(this.elyHead(username, initial, size));
  }

  clear(): void {
    this.env.cache.clear();
  }

  private cached(key: string, load: () => Promise<string | null>): Promise<string | null> {
    const hit = this.env.cache.read(key);
    if (hit) return Promise.resolve(hit);
    let pending = this.inFlight.get(key);
    if (!pending) {
      pending = load()
        .then((src) => {
          if (src) this.env.cache.write(key, src);
          return src;
        })
        .catch((error) => {
          this.env.log("head unavailable", error);
          return null;
        })
        .finally(() => this.inFlight.delete(key));
      this.inFlight.set(key, pending);
    }
    return pending;
  }
}
