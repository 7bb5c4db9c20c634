import { afterEach, describe, expect, it } from "vitest";
import {
  BRIDGE_UNAVAILABLE,
  DEFAULT_ENDPOINTS,
  convertFileSrc,
  decodeReply,
  emit,
  endpoints,
  errorText,
  invoke,
  isInsideApp,
  listen,
  once,
} from "../src/bridge";
import { createWebviewWindow, getCurrentWindow, getWindow } from "../src/bridge/window";
import { fetch as nativeFetch } from "../src/bridge/http";
import { installFakeNative, type FakeNative } from "./fake-native";

let native: FakeNative | undefined;
afterEach(() => native?.uninstall());

describe("invoke", () => {
  it("sends the invoke key, the name and the arguments and resolves the value", async () => {
    native = installFakeNative("main", "k-1");
    native.answer("get_settings", { ok: true, value: { ram_mb: 4096 } });
    await expect(invoke("get_settings")).resolves.toEqual({ ram_mb: 4096 });
    native.answer("get_effective_settings", (args) => ({ ok: true, value: args.profileId ?? null }));
    await expect(invoke("get_effective_settings", { profileId: "p1" })).resolves.toBe("p1");
    expect(native.calls.map(({ id: _, ...call }) => call)).toEqual([
      { key: "k-1", cmd: "get_settings", args: {} },
      { key: "k-1", cmd: "get_effective_settings", args: { profileId: "p1" } },
    ]);
    const [first, second] = native.calls.map((c) => c.id);
    expect(first).toMatch(/^[0-9a-f]{16}-[0-9a-z]+$/);
    expect(second).not.toBe(first);
  });

  it("takes each answer for the call that carries its id, and no other", async () => {
    native = installFakeNative();
    let release: (answer: { ok: true; value: unknown }) => void = () => {};
    native.answer("slow", () => new Promise((resolve) => (release = resolve)));
    native.answer("quick", { ok: true, value: "quick" });
    const slow = invoke("slow");
    await expect(invoke("quick")).resolves.toBe("quick");
    // An answer for a call this page never made (one from before a reload) changes nothing.
    const answers = (globalThis as unknown as { window: { __QUARNEL__: { answers: EventTarget } } }).window.__QUARNEL__.answers;
    answers.dispatchEvent(new CustomEvent("answer", { detail: { id: "0000000000000000-0", reply: JSON.stringify({ ok: true, value: "stale" }) } }));
    release({ ok: true, value: "slow" });
    await expect(slow).resolves.toBe("slow");
  });

  it("rejects with the native message text itself", async () => {
    native = installFakeNative();
    await expect(invoke("Launch_game")).rejects.toBe("Command Launch_game not found");
    native.answer("stop_game", { ok: true, value: undefined });
    await expect(invoke("stop_game")).resolves.toBeNull();
  });

  it("refuses replies that are not the native outcome", () => {
    for (const reply of [42, "not json", "[]", '{"value":1}']) {
      expect(() => decodeReply(reply)).toThrow();
    }
    expect(() => decodeReply('{"ok":false,"error":"boom"}')).toThrow("boom");
  });

  it("fails plainly outside the launcher window", async () => {
    expect(isInsideApp()).toBe(false);
    await expect(invoke("get_settings")).rejects.toBe(BRIDGE_UNAVAILABLE);
    await expect(listen("x", () => {})).rejects.toMatch(/outside the launcher window/);
  });
});

describe("endpoints", () => {
  it("takes the window's addresses, trimmed, and the public services for what it lacks", () => {
    expect(endpoints()).toEqual(DEFAULT_ENDPOINTS);
    native = installFakeNative("main", "k", {
      modrinthApi: " http://127.0.0.1:4100// ",
      curseforgeSite: "  ",
      elySkins: 7,
    });
    expect(endpoints()).toEqual({
      ...DEFAULT_ENDPOINTS,
      modrinthApi: "http://127.0.0.1:4100",
    });
  });
});

describe("events", () => {
  it("delivers payloads to listeners until they unlisten", async () => {
    native = installFakeNative();
    const seen: unknown[] = [];
    const unlisten = await listen<{ path: string }>("mrpack-open-request", (e) => {
      expect(e.event).toBe("mrpack-open-request");
      seen.push(e.payload);
    });
    native.events.dispatchEvent(new CustomEvent("mrpack-open-request", { detail: { path: "/a/b.mrpack" } }));
    native.events.dispatchEvent(new CustomEvent("other-event", { detail: 1 }));
    unlisten();
    unlisten();
    native.events.dispatchEvent(new CustomEvent("mrpack-open-request", { detail: { path: "/c.mrpack" } }));
    expect(seen).toEqual([{ path: "/a/b.mrpack" }]);
  });

  it("once fires a single time", async () => {
    native = installFakeNative();
    let count = 0;
    await once("game-console-sync", () => count++);
    native.events.dispatchEvent(new CustomEvent("game-console-sync", { detail: null }));
    native.events.dispatchEvent(new CustomEvent("game-console-sync", { detail: null }));
    expect(count).toBe(1);
  });

  it("emits page events through the native side with a null payload by default", async () => {
    native = installFakeNative();
    native.answer("plugin:event|emit", { ok: true, value: null });
    await emit("game-console-request-sync");
    expect(native.calls[0]).toMatchObject({ cmd: "plugin:event|emit", args: { event: "game-console-request-sync", payload: null } });
  });
});

describe("windows", () => {
  it("addresses the page's own window by its label", async () => {
    native = installFakeNative("game-console");
    native.answer("plugin:window|set_title", { ok: true, value: null });
    await getCurrentWindow().setTitle("Console");
    expect(native.calls[0]).toMatchObject({ cmd: "plugin:window|set_title", args: { label: "game-console", value: "Console" } });
  });

  it("finds windows by label and creates webview windows", async () => {
    native = installFakeNative();
    native.answer("plugin:window|get_all_windows", { ok: true, value: ["main"] });
    native.answer("plugin:webview|create_webview_window", { ok: true, value: null });
    expect(await getWindow("game-console")).toBeNull();
    expect((await getWindow("main"))?.label).toBe("main");
    const console = await createWebviewWindow("game-console", { url: "index.html?view=game-console", width: 720, height: 420 });
    expect(console.label).toBe("game-console");
    expect(native.calls.at(-1)?.args).toEqual({
      options: { label: "game-console", url: "index.html?view=game-console", width: 720, height: 420 },
    });
  });
});

describe("http", () => {
  it("sends the body as Base64 and builds a response from the native answer", async () => {
    native = installFakeNative();
    native.answer("plugin:http|fetch", (args) => {
      const request = args.request as { body: string; method: string; headers: [string, string][] };
      expect(atob(request.body)).toBe("{\"a\":1}");
      expect(request.method).toBe("POST");
      expect(request.headers).toEqual([["content-type", "application/json"]]);
      return {
        ok: true,
        value: { status: 201, statusText: "Created", url: "http://127.0.0.1:9/x", headers: [["x-id", "7"]], body: btoa("done") },
      };
    });
    const response = await nativeFetch("http://127.0.0.1:9/x", {
      method: "post",
      headers: { "content-type": "application/json" },
      body: '{"a":1}',
    });
    expect(response.status).toBe(201);
    expect(response.headers.get("x-id")).toBe("7");
    expect(response.url).toBe("http://127.0.0.1:9/x");
    expect(await response.text()).toBe("done");
  });

  it("gives a bodyless response for 204", async () => {
    native = installFakeNative();
    native.answer("plugin:http|fetch", { ok: true, value: { status: 204, statusText: "", url: "u", headers: [], body: "" } });
    const response = await nativeFetch("http://localhost:1/none");
    expect(response.status).toBe(204);
    expect(await response.text()).toBe("");
  });
});

describe("helpers", () => {
  it("turns failures into text and paths into asset URLs", () => {
    expect(errorText(new Error("disk full"))).toBe("disk full");
    expect(errorText({ message: "m" })).toBe("m");
    expect(errorText("plain")).toBe("plain");
    expect(errorText(7)).toBe("7");
    expect(convertFileSrc("/home/u/.local/share/Quarnel/themes/a b/bg.png")).toBe(
      "asset://localhost/%2Fhome%2Fu%2F.local%2Fshare%2FQuarnel%2Fthemes%2Fa%20b%2Fbg.png",
    );
  });
});
