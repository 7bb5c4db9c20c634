// The news feed: fetching through the mirror, hand-written banner files, the banner panel's
// rotation, the remote notifications and the social prompt's rule.
import { describe, expect, it } from "vitest";
import { BannerPanel, ROTATION_MS } from "../src/state/feed/banner-panel";
import { bannerImageUrl, bannersFrom, normalizeServerAddress, parseBanners } from "../src/state/feed/banners";
import type { Fetch } from "../src/state/deps";
import { feedUrls, fetchWithMirrors, MIRROR_TIMEOUT_MS } from "../src/state/feed/mirrors";
import { NewsFeed } from "../src/state/feed/news-feed";
import { noticesFrom, RemoteNotifications, stripTrailingCommas, type RemoteNotice } from "../src/state/feed/remote-notifications";
import { LAST_SHOWN_KEY, LAUNCHES_KEY, PAUSE_MS, SocialPrompt, socialPromptChoice } from "../src/state/feed/social-prompt";
import { PageCache } from "../src/state/page-cache";
import { ManualClock, memoryStorage, settle } from "./fake-deps";
import { isWebAddress } from "../src/state/web-address";

// A fetch whose answers the test gives per URL prefix: a body, a status, or a request that
// waits until it is aborted.
function fakeFetch(routes: Record<string, string | number | "stall">) {
  const asked: string[] = [];
  const fetchFn: Fetch = (url, init) => {
    asked.push(url);
    const key = Object.keys(routes).find((k) => url.startsWith(k));
    const route = key === undefined ? 404 : routes[key];
    if (route === "stall")
      return new Promise((_, reject) => init.signal?.addEventListener("abort", () => reject(Object.assign(new Error("aborted"), { name: "AbortError" }))));
    if (typeof route === "number") return Promise.resolve(new Response("no", { status: route }));
    return Promise.resolve(new Response(route, { status: 200 }));
  };
  return { fetchFn, asked };
}

const BASES = ["http://raw.test/news/main", "http://cdn.test/news@main"];

describe("fetching with the mirror", () => {
  it("goes to the mirror when the raw source times out, and raises the last failure when both fail", async () => {
    const clock = new ManualClock();
    const { fetchFn, asked } = fakeFetch({ "http://raw.test": "stall", "http://cdn.test": "[1]" });
    const answer = fetchWithMirrors(feedUrls(BASES, "banner.json", 42), {}, fetchFn, clock);
    await settle();
    expect(asked).toEqual(["http://raw.test/news/main/banner.json?t=42"]);
    clock.advance(MIRROR_TIMEOUT_MS);
    expect(await (await answer).text()).toBe("[1]");
    expect(asked[1]).toBe("http://cdn.test/news@main/banner.json?t=42");

    const failing = fakeFetch({ "http://raw.test": "stall", "http://cdn.test": 503 });
    const both = fetchWithMirrors(feedUrls(BASES, "/banner.json", 1), {}, failing.fetchFn, clock);
    await settle();
    clock.advance(MIRROR_TIMEOUT_MS);
    await expect(both).rejects.toThrow("HTTP 503 for http://cdn.test/news@main/banner.json?t=1");
    await expect(fetchWithMirrors([], {}, failing.fetchFn, clock)).rejects.toThrow("All mirrors failed");
  });

  it("stops at once when its owner aborts, without trying the mirror", async () => {
    const clock = new ManualClock();
    const { fetchFn, asked } = fakeFetch({ "http://raw.test": "stall", "http://cdn.test": "[]" });
    const owner = new AbortController();
    const answer = fetchWithMirrors(feedUrls(BASES, "./banner.json", 1), { signal: owner.signal }, fetchFn, clock);
    await settle();
    owner.abort();
    await expect(answer).rejects.toMatchObject({ name: "AbortError" });
    expect(asked).toHaveLength(1);
  });
});

describe("banner file", () => {
  it("reads hand-written files that lack commas", () => {
    const cases: [string, string, string[]][] = [
      ["well-formed array", `[{"imageUrl": "a.png"}, {"imageUrl": "b.png"}]`, ["a.png", "b.png"]],
      ["missing commas between fields", `{"banners": [{\n  "imageUrl": "a.png"\n  "title": "T"\n  "weight": 3\n  "big": true\n  "x": null\n  "type": "popup"\n}]}`, ["a.png"]],
      ["missing comma between objects", `[\n  {"imageUrl": "a.png"}\n  {"imageUrl": "b.png"}\n]`, ["a.png", "b.png"]],
      ["missing comma between arrays", `{"banners": [{"imageUrl": "a.png"}]\n}`, ["a.png"]],
      ["a quote inside a string is left alone", `[{\n "imageUrl": "a \\"q\\" .png"\n "title": "x, \\"y\\""\n}]`, ['a "q" .png']],
      ["one object with its image", `{"imageUrl": " c.png ", "title": "C"}`, ["c.png"]],
      ["blank images are dropped", `[{"imageUrl": "  "}, {"imageUrl": 5}, "text", {"imageUrl": "d.png"}]`, ["d.png"]],
    ];
    for (const [name, text, images] of cases) expect([name, parseBanners(text).map((b) => b.imageUrl)]).toEqual([name, images]);
    const [popup] = parseBanners(`[{"imageUrl": "p.png", "type": " popup ", "title": 7, "link": {"x": 1}}]`);
    expect(popup).toMatchObject({ type: "popup", title: undefined, link: undefined });
  });

  it("fails plainly when nothing in it is a banner", () => {
    expect(() => parseBanners(`{"items": []}`)).toThrow("Invalid banner format");
    expect(() => parseBanners(`[{"imageUrl": ""}]`)).toThrow("Invalid banner format");
    expect(() => parseBanners(`not json at all`)).toThrow(SyntaxError);
  });

  it("takes the server address from its four names, host and port only", () => {
    const cases: [Record<string, unknown>, string | undefined][] = [
      [{ ip: "https://Play.Example.org:25565/path?x=1#y" }, "Play.Example.org:25565"],
      [{ IP: "HTTP://mc.example.net/" }, "mc.example.net"],
      [{ Ip: "  mc.example.net  " }, "mc.example.net"],
      [{ ip: "   ", serverIp: "backup.example.net:25570" }, "backup.example.net:25570"],
      [{ ip: 25565 }, undefined],
      [{}, undefined],
    ];
    for (const [fields, ip] of cases) expect(bannersFrom([{ imageUrl: "a.png", ...fields }])[0].ip).toBe(ip);
    expect(normalizeServerAddress("https://host?q")).toBe("host");
  });

  it("places images in the feed unless they are web addresses", () => {
    expect(bannerImageUrl("./art/1.png", "http://raw.test/news/main")).toBe("http://raw.test/news/main/art/1.png");
    expect(bannerImageUrl("/2.1.0.png", "http://raw.test/news/main/")).toBe("http://raw.test/news/main/2.1.0.png");
    expect(bannerImageUrl("HTTPS://img.test/a.png", "http://raw.test")).toBe("HTTPS://img.test/a.png");
    expect(bannerImageUrl("javascript:alert(1)", "http://raw.test")).toBe("http://raw.test/javascript:alert(1)");
  });

  it("opens only http and https links", () => {
    expect(["https://a.test/x", "http://a.test", "javascript:alert(1)", "file:///etc/passwd", "mailto:a@b", "", 5].map(isWebAddress)).toEqual([true, true, false, false, false, false, false]);
  });
});

function feedOf(routes: Record<string, string | number | "stall">, clock = new ManualClock()) {
  const { fetchFn, asked } = fakeFetch(routes);
  const cache = new PageCache(() => clock.now());
  return { feed: new NewsFeed({ fetch: fetchFn, timers: clock, now: () => clock.now(), cache, bases: () => BASES }), asked, clock, cache };
}

describe("banner panel", () => {
  it("shows the feed's banners without popup artwork, one after the other every 15 s", async () => {
    const { feed, clock } = feedOf({ "http://raw.test": `[{"imageUrl":"a.png"},{"imageUrl":"p.png","type":"popup"},{"imageUrl":"b.png"},{"imageUrl":"c.png"}]` });
    const panel = new BannerPanel(feed, clock, () => {});
    expect(panel.state.get().loading).toBe(true);
    await panel.start();
    const shown = () => panel.state.get().banners[panel.state.get().index].imageUrl;
    const seen = [shown()];
    for (let i = 0; i < 4; i++) {
      clock.advance(ROTATION_MS);
      seen.push(shown());
    }
    expect(seen).toEqual(["a.png", "b.png", "c.png", "a.png", "b.png"]);
    panel.dispose();
    clock.advance(ROTATION_MS);
    expect(shown()).toBe("b.png");
  });

  it("holds the banner shown while the page is not seen and goes on a full period after it is seen again", async () => {
    const { feed, clock } = feedOf({ "http://raw.test": `[{"imageUrl":"a.png"},{"imageUrl":"b.png"}]` });
    const panel = new BannerPanel(feed, clock, () => {});
    await panel.start();
    const shown = () => panel.state.get().banners[panel.state.get().index].imageUrl;
    clock.advance(ROTATION_MS - 1);
    panel.setShown(false);
    clock.advance(10 * ROTATION_MS);
    expect(shown()).toBe("a.png");
    panel.setShown(true);
    panel.setShown(true);
    clock.advance(ROTATION_MS - 1);
    expect(shown()).toBe("a.png");
    clock.advance(1);
    expect(shown()).toBe("b.png");
    clock.advance(ROTATION_MS);
    expect(shown()).toBe("a.png");
    panel.dispose();
    panel.setShown(false);
    panel.setShown(true);
    clock.advance(ROTATION_MS);
    expect(shown()).toBe("a.png");
  });

  it("keeps cached banners when the feed fails, and shows the failure only when it has none", async () => {
    const clock = new ManualClock();
    const { feed, cache } = feedOf({ "http://raw.test": 500, "http://cdn.test": 500 }, clock);
    const logs: string[] = [];
    const empty = new BannerPanel(feed, clock, (m) => void logs.push(m));
    await empty.start();
    expect(empty.state.get()).toMatchObject({ failed: true, loading: false, banners: [] });
    expect(logs).toEqual(["Failed to load launcher banners:"]);
    cache.set("play-banners", [{ imageUrl: "cached.png" }]);
    const cached = new BannerPanel(feed, clock, () => {});
    await cached.start();
    expect(cached.state.get()).toMatchObject({ failed: false, banners: [{ imageUrl: "cached.png" }] });
  });
});

describe("remote notifications", () => {
  it("reads both spellings, maps colours to kinds and tolerates trailing commas", () => {
    const text = `{"notifications": [
      {"text-msg": " Сервер обновлён ", "textMsg": "ignored", "color-msg": "Green", "icon-msg": "bell.png",},
      {"textMsg": "Custom", "colorMsg": "#123456"},
      {"textMsg": "Plain", "colorMsg": "purple"},
      {"textMsg": "   "},
      {"text-msg": "Grey", "color-msg": "grey"},
    ],}`;
    expect(noticesFrom(JSON.parse(stripTrailingCommas(text)))).toEqual([
      { text: "Сервер обновлён", kind: "success", color: "Green", icon: "bell.png" },
      { text: "Custom", kind: null, color: "#123456", icon: undefined },
      { text: "Plain", kind: null, color: "purple", icon: undefined },
      { text: "Grey", kind: "info", color: "grey", icon: undefined },
    ]);
    expect(noticesFrom([{ textMsg: "a" }]).map((n) => n.text)).toEqual(["a"]);
    expect(noticesFrom({ items: [{ textMsg: "b", colorMsg: "RED" }] })).toEqual([{ text: "b", kind: "error", color: "RED", icon: undefined }]);
  });

  it("shows every item once with one sound, and tries again after a failure when the settings change", async () => {
    const clock = new ManualClock();
    let body: string | null = null; // null: every source answers 500
    const fetchFn: Fetch = async () => (body === null ? new Response("", { status: 500 }) : new Response(body));
    const feed = new NewsFeed({ fetch: fetchFn, timers: clock, now: () => 0, cache: new PageCache(() => 0), bases: () => BASES });
    const shown: RemoteNotice[] = [];
    const logs: string[] = [];
    let sounds = 0;
    let settings: { notify_system_message?: boolean; ui_sounds_enabled?: boolean } | undefined;
    const remote = new RemoteNotifications(feed, { settings: () => settings, show: (n) => void shown.push(n), playSound: () => void sounds++, log: (m) => void logs.push(m), closing: () => false });
    await remote.load();
    expect(logs).toEqual([]); // not before the settings are loaded
    settings = { ui_sounds_enabled: true };
    await remote.load();
    expect(logs).toEqual(["Remote notifications failed to load:"]);
    body = `[{"textMsg": "a", "colorMsg": "info"}, {"textMsg": "b", "colorMsg": "red"}]`;
    await remote.load();
    await remote.load();
    expect(shown.map((n) => n.text)).toEqual(["a", "b"]);
    expect(sounds).toBe(1);

    const quiet = new RemoteNotifications(feed, { settings: () => ({ notify_system_message: false, ui_sounds_enabled: true }), show: (n) => void shown.push(n), playSound: () => void sounds++, log: () => {}, closing: () => false });
    await quiet.load();
    expect(shown).toHaveLength(2);
    expect(sounds).toBe(1);
  });
});

describe("social prompt", () => {
  it("never shows in the first five launches, then at most once in five days, with chance 0.22", () => {
    const now = 10 * PAUSE_MS;
    const draws = (...values: number[]) => {
      const queue = [...values];
      return () => queue.shift() ?? 0;
    };
    const cases: [string, number, number, number[], string | null][] = [
      ["fifth launch", 5, 0, [0, 0], null],
      ["sixth launch, lucky, chat", 6, 0, [0.1, 0.2], "chat"],
      ["sixth launch, lucky, channel", 6, 0, [0.1, 0.7], "channel"],
      ["unlucky", 9, 0, [0.22, 0.2], null],
      ["shown four days ago", 9, now - PAUSE_MS + 1, [0, 0], null],
      ["shown five days ago", 9, now - PAUSE_MS, [0, 0], "chat"],
    ];
    for (const [name, launches, last, random, kind] of cases) expect([name, socialPromptChoice(launches, last, now, draws(...random))]).toEqual([name, kind]);
  });

  it("counts launches, and on showing stores the time and starts the count again", () => {
    const clock = new ManualClock();
    const stored = new Map([[LAUNCHES_KEY, "5"], [LAST_SHOWN_KEY, "garbage"]]);
    const prompt = new SocialPrompt(memoryStorage(stored), () => clock.now(), () => 0, clock);
    prompt.start();
    expect(prompt.state.get().kind).toBe("chat");
    expect([stored.get(LAUNCHES_KEY), stored.get(LAST_SHOWN_KEY)]).toEqual(["0", String(clock.now())]);
    prompt.dismiss();
    expect(prompt.state.get()).toMatchObject({ kind: "chat", leaving: true });
    clock.advance(180);
    expect(prompt.state.get().kind).toBeNull();

    const fresh = new Map<string, string>();
    new SocialPrompt(memoryStorage(fresh), () => 0, () => 0, clock).start();
    expect(fresh.get(LAUNCHES_KEY)).toBe("1");
  });
});
