// The signed-in Microsoft account's skins and capes: list entries as the page reads them, and the
// commands that change them.
import type { Invoker } from "../../bridge/commands";
import { errorText } from "../../bridge/core";

export type SkinVariant = "CLASSIC" | "SLIM";
export type EntryState = "ACTIVE" | "INACTIVE";

export interface McSkin {
  id: string;
  alias: string;
  url: string;
  variant: SkinVariant;
  state: EntryState;
}

export interface McCape {
  id: string;
  alias: string;
  url: string;
  state: EntryState;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
const stateOf = (v: unknown): EntryState => (v === "ACTIVE" ? "ACTIVE" : "INACTIVE");
const objects = (raw: unknown) => (Array.isArray(raw) ? raw.filter((e): e is Record<string, unknown> => typeof e === "object" && e !== null) : []);

export const skinEntries = (raw: unknown): McSkin[] =>
  objects(raw).map((e) => ({ id: text(e.id), alias: text(e.alias), url: text(e.url), variant: e.variant === "SLIM" ? "SLIM" : "CLASSIC", state: stateOf(e.state) }));

export const capeEntries = (raw: unknown): McCape[] => objects(raw).map((e) => ({ id: text(e.id), alias: text(e.alias), url: text(e.url), state: stateOf(e.state) }));

export const findActiveMcSkin = (skins: McSkin[]) => skins.find((s) => s.state === "ACTIVE") ?? null;
export const findActiveCape = (capes: McCape[]) => capes.find((c) => c.state === "ACTIVE") ?? null;

export async function fetchMcSkins(call: Invoker): Promise<McSkin[]> {
  return skinEntries(await call("list_mc_skins"));
}

export async function fetchMcCapes(call: Invoker): Promise<McCape[]> {
  return capeEntries(await call("list_mc_capes"));
}

export async function setActiveCape(call: Invoker, capeId: string | null): Promise<McCape[]> {
  return capeEntries(await call("set_mc_active_cape", { capeId }));
}

export async function fetchMcTextureDataUrl(call: Invoker, url: string | null | undefined): Promise<string | null> {
  const target = (url ?? "").trim();
  if (!target) return null;
  try {
    const answer = await call("get_mc_texture_data_url", { url: target });
    return typeof answer === "string" && answer ? answer : null;
  } catch {
    return null;
  }
}

const dataUrl = (answer: unknown, missing: string): string => {
  if (typeof answer !== "string" || !answer) throw new Error(missing);
  return answer;
};

export async function selectMcSkin(call: Invoker, skinId: string): Promise<string> {
  return dataUrl(await call("set_mc_active_skin", { skinId }), "Failed to apply skin");
}

export async function uploadMcSkin(call: Invoker, filePath: string, variant: "classic" | "slim"): Promise<string> {
  return dataUrl(await call("upload_mc_skin", { filePath, variant }), "Failed to upload skin");
}

export async function applyMcSkinByUsername(call: Invoker, username: string): Promise<string> {
  const name = username.trim();
  if (!name) throw new Error("Username is empty");
  return dataUrl(await call("apply_mc_skin_by_username", { username: name }), "Player not found");
}

// A tool's failure as the pop-up shows it: not-found failures by the not-found text, a service
// that turned the request away for too many requests by the busy text, others by their
// message, else the tool's generic text.
export function toolError(error: unknown, generic: string, notFound?: string, busy?: string): string {
  const message = error === undefined || error === null ? "" : errorText(error);
  if (notFound && /not found/i.test(message)) return notFound;
  if (busy && /too many requests/i.test(message)) return busy;
  return message || generic;
}
