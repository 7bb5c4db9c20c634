// Where the viewer finds a player's skin: the native texture commands first, then the render
// service and the Ely.by skin system fetched by the page, else the default skin.
import type { Invoker } from "../../bridge/commands";
import { DEFAULT_SKIN, hasAnyId, trimmed, type Appearance } from "./appearance";
import { elySkinUrl } from "./heads";
import type { Raster } from "./raster";

export interface SkinSourceEnv {
  call: Invoker;
  raster: Raster;
  elySkinsBase(): string;
  skinRenderBase(): string;
  log(message: string, error?: unknown): void;
}

// A skin URL: a data URL, the default skin, or an object URL the caller revokes when done.
export async function skinSource(profile: Appearance, env: SkinSourceEnv): Promise<string> {
  if (!hasAnyId(profile)) return DEFAULT_SKIN;
  const ely = trimmed(profile.ely_username);
  const uuid = trimmed(profile.mc_uuid);
  const native = async (run: () => Promise<string | null>, name: string) => {
    try {
      const url = await run();
      return typeof url === "string" && url ? url : null;
    } catch (error) {
      env.log(`${name} failed`, error);
      return null;
    }
  };
  if (ely) {
    const url = await native(() => env.call("get_ely_skin", { username: ely }), "get_ely_skin");
    if (url) return url;
  }
  if (uuid) {
    const url = await native(() => env.call("get_mc_skin", { uuid }), "get_mc_skin");
    if (url) return url;
    try {
      return env.raster.objectUrl(await env.raster.fetchPng(`${env.skinRenderBase()}/full/512/${uuid.replace(/-/g, "")}.png`, "Skin"));
    } catch (error) {
      env.log("skin render request failed", error);
    }
  }
  if (!ely) return DEFAULT_SKIN;
  return env.raster.objectUrl(await env.raster.fetchPng(elySkinUrl(env.elySkinsBase(), ely), "Skin"));
}
