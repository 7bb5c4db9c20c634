import { describe, expect, it } from "vitest";
import { translator } from "../src/i18n";
import { BackgroundPicture, backgroundAddress, backgroundMoves, cssUrl, isAnimatedImage, needsDataUri } from "../src/state/look/background";
import { inAutumnSeason } from "../src/state/look/seasonal";
import { rewriteThemeUrls } from "../src/state/look/theme";
import { followPresence, presenceUpdate, type PresenceInputs } from "../src/state/presence";
import { Store } from "../src/state/store";
import { localPathToUrl } from "../src/widgets/local-path-url";
import { deferred, settle } from "./fake-deps";

const asset = (path: string) => `asset:${path}`;

describe("theme url() references", () => {
  it.each([
    ["a relative picture", "a{background:url(img/bg.png)}", "a{background:url(\"asset:/t/dark/img/bg.png\")}"],
    ["a quoted one with backslashes", "a{src:url('fonts\\x.woff')}", "a{src:url(\"asset:/t/dark/fonts/x.woff\")}"],
    ["an empty quoted path stays", 'a{b:url("")}', 'a{b:url("")}'],
    ["a web address stays", "a{b:url(https://x.test/a.png)}", "a{b:url(https://x.test/a.png)}"],
    ["a quoted web address stays", 'a{b:url("http://x.test/a.png")}', 'a{b:url("http://x.test/a.png")}'],
    ["data and asset addresses stay", "a{b:url(data:image/png;base64,AA)} c{d:url('asset://localhost/x')}", "a{b:url(data:image/png;base64,AA)} c{d:url('asset://localhost/x')}"],
    ["a path that stays inside after ..", "a{b:url(img/../bg.png)}", "a{b:url(\"asset:/t/dark/img/../bg.png\")}"],
    ["a path that climbs out is left as it is", "a{b:url(../other/secret.png)} c{d:url('img/../../x.png')}", "a{b:url(../other/secret.png)} c{d:url('img/../../x.png')}"],
    ["several references, each on its own", "a{b:url(one.png),url(\"two.png\")}", "a{b:url(\"asset:/t/dark/one.png\"),url(\"asset:/t/dark/two.png\")}"],
  ])("%s", (_name, css, expected) => {
    expect(rewriteThemeUrls(css, "/t/dark", asset)).toBe(expected);
  });

  it("joins with backslashes when the folder has them", () => {
    expect(rewriteThemeUrls("a{b:url(img/bg.png)}", "C:\\themes\\dark", asset)).toBe('a{b:url("asset:C:\\themes\\dark\\img\\bg.png")}');
  });
});

describe("background addresses", () => {
  it.each<[string, string | null, string | null, string]>([
    ["nothing set: the built-in picture", null, null, "/launcher-assets/background.jpg"],
    ["blanks count as nothing", "   ", null, "/launcher-assets/background.jpg"],
    ["the native data address wins", "/home/u/.local/share/Quarnel/background.png", "data:image/png;base64,AA", "data:image/png;base64,AA"],
    ["a local GIF becomes an asset address", "/home/u/anim.GIF?x=1", null, "asset://localhost/%2Fhome%2Fu%2Fanim.GIF%3Fx%3D1"],
    ["a file address loses its scheme", "file:///home/u/a.gif", null, "asset://localhost/%2Fhome%2Fu%2Fa.gif"],
    ["a web address stays", "https://x.test/a.png", null, "https://x.test/a.png"],
    ["a page picture stays", "/launcher-assets/other.jpg", null, "/launcher-assets/other.jpg"],
  ])("%s", (_name, setting, dataUri, address) => {
    expect(backgroundAddress(setting, dataUri)).toBe(address);
  });

  it.each<[string, boolean]>([
    ["data:image/gif;base64,R0lG", true],
    ["/a/b.GIF?v=2", true],
    ["/a/b.gif#x", true],
    ["/a/b.gif", true],
    ["/a/b.gifs", false],
    ["/a/b.png", false],
  ])("%s animated: %s", (url, animated) => {
    expect(isAnimatedImage(url)).toBe(animated);
  });

  it("a GIF set by the user moves, also where its asset address hides the extension", () => {
    expect([backgroundMoves("/home/u/Anim.GIF?v=1", null), backgroundMoves("/d/background.png", "data:image/png;base64,A"), backgroundMoves(null, "data:image/gif;base64,R")]).toEqual([true, false, true]);
  });

  it("asks the native side only for a still picture the user set", () => {
    expect([needsDataUri(null), needsDataUri(" "), needsDataUri("/x/background.PNG"), needsDataUri("/x/a.GIF?x")]).toEqual([false, false, true, false]);
  });

  it("quotes and escapes the address in its CSS, so a value cannot end the url() early", () => {
    expect(cssUrl('/x/a") , url("http://evil.test/b.png')).toBe('url("/x/a\\") , url(\\"http://evil.test/b.png")');
    expect(cssUrl("/x/a\\b\nc")).toBe('url("/x/a\\\\b\\a c")');
  });

  it("drops a picture read for a setting that changed meanwhile", async () => {
    const answers = [deferred<string | null>(), deferred<string | null>()];
    const calls: string[] = [];
    const picture = new BackgroundPicture((async (cmd: string) => {
      calls.push(cmd);
      return answers[calls.length - 1].promise;
    }) as never);
    picture.follow("/d/background.png");
    picture.follow("/d/background.jpg");
    answers[1].resolve("data:image/jpeg;base64,B");
    answers[0].resolve("data:image/png;base64,A");
    await settle();
    expect(picture.state.get()).toEqual({ setting: "/d/background.jpg", dataUri: "data:image/jpeg;base64,B" });
    // The same setting again reads nothing; a GIF is never read.
    picture.follow(" /d/background.jpg ");
    picture.follow("/d/a.gif");
    expect(calls).toEqual(["get_background_data_uri", "get_background_data_uri"]);
  });

  it("turns local paths into asset addresses the way the shared widget does", () => {
    expect(localPathToUrl("/C:\\Users\\me\\pic.png")).toBe("asset://localhost/C%3A%2FUsers%2Fme%2Fpic.png");
    expect(localPathToUrl("data:image/png;base64,AA")).toBe("data:image/png;base64,AA");
  });
});

const idle: PresenceInputs = {
  enabled: true,
  tab: "play",
  language: "ru",
  modTitle: null,
  instanceName: null,
  instanceVersion: null,
  instanceLoader: null,
  status: "idle",
  playLoader: null,
  playVersion: null,
};

describe("Discord presence", () => {
  const t = translator("ru");
  it.each<[string, Partial<PresenceInputs>, ReturnType<typeof presenceUpdate>]>([
    ["off: nothing to update", { enabled: false, status: "running" }, null],
    ["the play tab", {}, { details: "В главном меню", state: null, tab: "play" }],
    ["the mods tab names the open project", { tab: "mods", modTitle: " Sodium " }, { details: "Выбирает мод", state: "Sodium", tab: "mods" }],
    ["the modpacks tab names the instance", { tab: "modpacks", instanceName: "Survival" }, { details: "Выбирает профиль", state: "Survival", tab: "modpacks" }],
    ["the accounts tab", { tab: "accounts", instanceName: "Survival" }, { details: "Управляет аккаунтом", state: null, tab: "accounts" }],
    ["playing an instance", { tab: "settings", status: "running", instanceName: "Survival", instanceVersion: "1.20.1", instanceLoader: "FABRIC" }, { details: "Играет:", state: "Survival · Fabric · 1.20.1", tab: "play" }],
    ["playing without an instance: the play screen's choice", { status: "running", playLoader: "neoforge", playVersion: "1.21.1" }, { details: "Играет:", state: "NeoForge · 1.21.1", tab: "play" }],
    ["playing with only a loader", { status: "running", playLoader: "quilt" }, { details: "Играет:", state: "Quilt", tab: "play" }],
    ["playing with an unknown loader and nothing else", { status: "running", instanceLoader: "liteloader", playLoader: "fabric" }, { details: "Играет:", state: "Minecraft", tab: "play" }],
  ])("%s", (_name, inputs, expected) => {
    expect(presenceUpdate({ ...idle, ...inputs }, t)).toEqual(expected);
  });

  it("speaks the interface language", () => {
    expect(presenceUpdate({ ...idle, language: "en", tab: "friends" }, translator("en"))?.details).toBe("Viewing friends");
  });

  it("sends once per change of its inputs, and only clears while off", async () => {
    const store = new Store({ ...idle, enabled: false });
    const sent: string[] = [];
    const off = followPresence([store as Store<unknown>], {
      inputs: () => store.get(),
      t: translator,
      update: async (p) => void sent.push(`update ${p.tab}`),
      clear: async () => void sent.push("clear"),
    });
    store.update({ tab: "mods" });
    store.update({ tab: "mods" });
    store.update({ enabled: true });
    store.update({ status: "running" });
    off();
    store.update({ tab: "play" });
    expect(sent).toEqual(["clear", "clear", "update mods", "update play"]);
  });
});

describe("seasonal decoration", () => {
  it.each<[string, boolean]>([
    ["2025-09-30T23:59:00", false],
    ["2025-10-01T00:00:00", true],
    ["2025-10-31T12:00:00", true],
    ["2025-11-01T23:59:00", true],
    ["2025-11-02T00:00:00", false],
  ])("%s: %s", (date, shown) => {
    expect(inAutumnSeason(new Date(date))).toBe(shown);
  });
});
