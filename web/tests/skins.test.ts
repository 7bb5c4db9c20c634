import { describe, expect, it } from "vitest";
import { DEFAULT_SKIN, identityKey } from "../src/state/skins/appearance";
import { capeThumbnailPieces } from "../src/state/skins/cape-thumbnail";
import { HEAD_CACHE_PREFIX, HeadCache } from "../src/state/skins/head-cache";
import { Heads } from "../src/state/skins/heads";
import { initialAvatar, initialLetter } from "../src/state/skins/initial-avatar";
import { pngRefusal } from "../src/state/skins/png-size";
import type { Raster } from "../src/state/skins/raster";
import { toolError } from "../src/state/skins/skin-library";
import { skinSource } from "../src/state/skins/skin-source";
import { fakeDeps, type Handler } from "./fake-deps";

const HOUR = 3_600_000;

// Pictures by URL, drawn and turned into object URLs in name only.
function fakeRaster(served: Record<string, string | Error> = {}) {
  const fetched: string[] = [];
  const raster: Raster = {
    fetchPng: async (url) => {
      fetched.push(url);
      const entry = served[url];
      if (entry === undefined || entry instanceof Error) throw entry ?? new Error(`Skin request failed: 404`);
      return new Blob([entry]);
    },
    headFromSkin: async (png, size) => `head(${await png.text()},${size})`,
    capeThumbnail: async (png) => `thumb(${await png.text()})`,
    bitmap: async () => ({}) as ImageBitmap,
    objectUrl: (png) => `blob:${(png as Blob).size}`,
    revoke: () => {},
  };
  return { raster, fetched };
}

function heads(handlers: Record<string, Handler | unknown>, storage: Record<string, string> = {}, served: Record<string, string> = {}) {
  const world = fakeDeps(handlers, storage);
  const { raster, fetched } = fakeRaster(served);
  const cache = new HeadCache(world.deps.storage, world.clock.now, () => {});
  const service = new Heads({ call: world.deps.call, cache, raster, elySkinsBase: () => "http://ely", log: () => {} });
  return { ...world, service, fetched };
}

describe("identity key", () => {
  it.each([
    [{ ely_username: "  Notch ", mc_uuid: "AB-CD", nickname: "x" }, "ely:notch"],
    [{ ely_username: " ", mc_uuid: " 0123-ABCD ", nickname: "x" }, "mc:0123abcd"],
    [{ nickname: "  Alex " }, "nick:alex"],
    [{ nickname: "   " }, "nick:?"],
    [{}, "nick:?"],
  ])("%j is %s", (person, key) => {
    expect(identityKey(person)).toBe(key);
  });
});

describe("initial avatar", () => {
  const svgOf = (url: string) => decodeURIComponent(url.slice("data:image/svg+xml;charset=utf-8,".length));
  it.each([
    ["  alex", "A"],
    ["", "?"],
    [null, "?"],
    ["😀 smile", "😀"],
    ["\ud83d lone", "?"],
    ["élan", "É"],
  ])("%j starts with %s", (name, letter) => {
    expect(initialLetter(name)).toBe(letter);
    expect(svgOf(initialAvatar(name))).toContain(`>${letter}</text>`);
  });

  it.each([
    ["<b", "&lt;"],
    ["&x", "&amp;"],
  ])("escapes %s in the picture", (name, escaped) => {
    const svg = svgOf(initialAvatar(name));
    expect(svg).toContain(`font-weight="700">${escaped}</text>`);
    expect(svg.match(/</g)?.length).toBe(svg.match(/>/g)?.length);
  });
});

describe("head cache", () => {
  const entry = (src: string, expiresAt: number) => JSON.stringify({ src, expiresAt });

  it("reuses a head cached 23 hours ago and fetches again one cached 25 hours ago, dropping the stale entry", async () => {
    const world = heads({ get_ely_avatar: "data:fresh" });
    const now = world.clock.now();
    world.store.set(`${HEAD_CACHE_PREFIX}notch`, entry("data:23h", now - 23 * HOUR + 24 * HOUR));
    world.store.set(`${HEAD_CACHE_PREFIX}jeb`, entry("data:25h", now - 25 * HOUR + 24 * HOUR));
    expect(await world.service.elyHead("Notch", "initial")).toBe("data:23h");
    expect(await world.service.elyHead("Jeb", "initial")).toBe("data:fresh");
    expect(world.named("get_ely_avatar")).toEqual([{ username: "Jeb" }]);
    expect(JSON.parse(world.store.get(`${HEAD_CACHE_PREFIX}jeb`)!)).toEqual({ src: "data:fresh", expiresAt: now + 24 * HOUR });
  });

  it("an expired entry read alone is removed, and a head kept in memory expires too", () => {
    const world = fakeDeps({});
    const cache = new HeadCache(world.deps.storage, world.clock.now, () => {});
    world.store.set(`${HEAD_CACHE_PREFIX}old`, entry("data:old", world.clock.now() - 1));
    expect(cache.read("old")).toBeNull();
    expect(world.store.has(`${HEAD_CACHE_PREFIX}old`)).toBe(false);
    cache.write("new", "data:new");
    world.clock.advance(24 * HOUR - 1);
    expect(cache.read("new")).toBe("data:new");
    world.clock.advance(1);
    world.store.clear();
    expect(cache.read("new")).toBeNull();
  });

  it.each([
    ["not JSON", "{"],
    ["not an object", '"data:x"'],
    ["no src", JSON.stringify({ expiresAt: 9e15 })],
    ["src not text", JSON.stringify({ src: 1, expiresAt: 9e15 })],
    ["expiry not a number", JSON.stringify({ src: "data:x", expiresAt: "9e15" })],
  ])("an entry that is %s counts as missing", async (_, raw) => {
    const world = heads({ get_ely_avatar: "data:fresh" }, { [`${HEAD_CACHE_PREFIX}notch`]: raw });
    expect(await world.service.elyHead("notch", "initial")).toBe("data:fresh");
  });

  it("clearing empties memory and every stored head, and nothing else", async () => {
    const world = heads({ get_ely_avatar: "data:fresh" }, { [`${HEAD_CACHE_PREFIX}a`]: entry("data:a", 9e15), other: "kept" });
    await world.service.elyHead("b", "initial");
    world.service.clear();
    expect([...world.store.keys()]).toEqual(["other"]);
    await world.service.elyHead("b", "initial");
    expect(world.named("get_ely_avatar")).toHaveLength(2);
  });
});

describe("heads", () => {
  it("an Ely.by head falls back to the skin system, then to the fallback", async () => {
    const world = heads({ get_ely_avatar: null }, {}, { "http://ely/skins/N%C3%BCb%20x.png": "skin" });
    expect(await world.service.elyHead(" Nüb x ", "initial", 32)).toBe("head(skin,32)");
    expect(await world.service.elyHead("missing", "initial")).toBe("initial");
    expect(await world.service.elyHead("  ", "initial")).toBe("initial");
  });

  it("a profile head tries Ely.by, then the Minecraft head cached under its id; one fetch serves avatars shown together", async () => {
    let calls = 0;
    const world = heads({ get_ely_avatar: null, get_mc_avatar: () => (calls++, "data:mc") });
    const profile = { ely_username: "ghost", mc_uuid: "AB-cd" };
    const [a, b] = await Promise.all([world.service.profileHead(profile, "initial"), world.service.profileHead(profile, "initial")]);
    expect([a, b, calls]).toEqual(["data:mc", "data:mc", 1]);
    expect(world.store.has(`${HEAD_CACHE_PREFIX}mc:ab-cd`)).toBe(true);
  });

  it.each([
    ["offline wears the default skin", "Alex", { mc_uuid: "x" }, "offline", "head(steve,64)"],
    ["nothing to look up keeps the initial", "", { nickname: "x" }, "microsoft", null],
    ["a label alone asks Ely.by", "Notch", null, "microsoft", "data:ely"],
    ["a failed look-up keeps the initial", "Nobody", null, "ely", null],
  ] as const)("account avatar: %s", async (_, username, profile, kind, src) => {
    const world = heads({ get_ely_avatar: ({ username }: Record<string, unknown>) => (username === "Notch" ? "data:ely" : null) }, {}, { [DEFAULT_SKIN]: "steve" });
    expect(await world.service.accountAvatar(username, profile, kind)).toBe(src);
  });

  it("a person without Ely.by name or Minecraft id gets the initial at once", async () => {
    const world = heads({});
    expect(await world.service.personAvatar({ nickname: "zed" })).toBe(initialAvatar("zed"));
    expect(world.calls).toEqual([]);
  });
});

describe("skin source", () => {
  function source(handlers: Record<string, Handler | unknown>, served: Record<string, string> = {}) {
    const world = fakeDeps(handlers);
    const { raster, fetched } = fakeRaster(served);
    const env = { call: world.deps.call, raster, elySkinsBase: () => "http://ely", skinRenderBase: () => "http://render", log: () => {} };
    return { world, fetched, run: (p: Parameters<typeof skinSource>[0]) => skinSource(p, env) };
  }

  it.each([
    ["only an Ely.by id", { ely_uuid: "u-1" }, {}, {}, DEFAULT_SKIN, []],
    ["nothing", { nickname: "Alex" }, {}, {}, DEFAULT_SKIN, []],
    ["the native Ely.by skin", { ely_username: "e", mc_uuid: "m" }, { get_ely_skin: "data:ely", get_mc_skin: "data:mc" }, {}, "data:ely", ["get_ely_skin"]],
    ["the native Minecraft skin next", { ely_username: "e", mc_uuid: "m" }, { get_ely_skin: null, get_mc_skin: "data:mc" }, {}, "data:mc", ["get_ely_skin", "get_mc_skin"]],
    ["the render service when the native Minecraft skin fails", { mc_uuid: "ab-12" }, { get_mc_skin: () => Promise.reject("down") }, { "http://render/full/512/ab12.png": "png" }, "blob:3", ["get_mc_skin"]],
    ["the Ely.by skin system last", { ely_username: "Ann", mc_uuid: "m" }, { get_ely_skin: null, get_mc_skin: null }, { "http://ely/skins/Ann.png": "pngs" }, "blob:4", ["get_ely_skin", "get_mc_skin"]],
    ["the default when only a Minecraft id fails everywhere", { mc_uuid: "m" }, { get_mc_skin: null }, {}, DEFAULT_SKIN, ["get_mc_skin"]],
  ] as const)("%s", async (_, profile, handlers, served, url, commands) => {
    const s = source(handlers, served);
    expect(await s.run(profile)).toBe(url);
    expect(s.world.calls.map((c) => c.cmd)).toEqual(commands);
  });

  it("a failed Ely.by skin-system fetch reaches the viewer, which shows the default skin", async () => {
    const s = source({ get_ely_skin: null });
    await expect(s.run({ ely_username: "Ann" })).rejects.toThrow("Skin request failed: 404");
    expect(s.fetched).toEqual(["http://ely/skins/Ann.png"]);
  });
});

describe("pictures the page decodes", () => {
  const png = (width: number, height: number) => {
    const bytes = new Uint8Array(33);
    bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    new DataView(bytes.buffer).setUint32(16, width);
    new DataView(bytes.buffer).setUint32(20, height);
    return bytes;
  };
  it.each([
    [png(64, 64), null],
    [png(4096, 4096), null],
    [png(4097, 64), "Image too large: 4097x64"],
    [png(64, 100000), "Image too large: 64x100000"],
    [new TextEncoder().encode("GIF89a........................"), "Not a PNG image"],
    [png(64, 64).subarray(0, 20), "Not a PNG image"],
  ])("%#", (bytes, refusal) => {
    expect(pngRefusal(bytes)).toBe(refusal);
  });
});

describe("tool failures", () => {
  it("a player not found, a service turned busy, another message, nothing", () => {
    const say = (error: unknown) => toolError(error, "generic", "not found text", "busy text");
    expect(say("Player 'x' was not found")).toBe("not found text");
    expect(say("Too many requests to look up 'x': try again later")).toBe("busy text");
    expect(say("Minecraft skin change failed: HTTP 429 Too Many Requests: ")).toBe("busy text");
    expect(say("Файл скина пуст")).toBe("Файл скина пуст");
    expect(say(null)).toBe("generic");
    expect(toolError("Too many requests", "generic")).toBe("Too many requests");
  });
});

describe("cape thumbnail", () => {
  it("a 64 x 32 cape shows its top strip over its face, scaled uniformly and centred", () => {
    const s = 32 / 17;
    const [strip, face] = capeThumbnailPieces(64, 32);
    expect(strip).toMatchObject({ sx: 1, sy: 0, sw: 10, sh: 1, dy: 0 });
    expect(face).toMatchObject({ sx: 1, sy: 1, sw: 10, sh: 16 });
    expect(strip.dx).toBeCloseTo((56 - 10 * s) / 2);
    expect(face.dy).toBeCloseTo(s);
    expect(face.dy + face.dh).toBeCloseTo(32);
    expect(face.dw).toBeCloseTo(10 * s);
  });

  it.each([
    [128, 64, { dx: 0, dy: 2, dw: 56, dh: 28 }],
    [22, 17, { dy: 0, dh: 32 }],
  ])("a %dx%d cape is scaled whole to fit", (w, h, placed) => {
    const pieces = capeThumbnailPieces(w, h);
    expect(pieces).toHaveLength(1);
    expect(pieces[0]).toMatchObject({ sx: 0, sy: 0, sw: w, sh: h, ...placed });
    expect(pieces[0].dx * 2 + pieces[0].dw).toBeCloseTo(56);
  });
});
