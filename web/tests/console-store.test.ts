import { describe, expect, it } from "vitest";
import { GameConsole } from "../src/state/console/console";
import { INSTALL_TARGET, STORAGE_KEY } from "../src/state/console/records";
import { fakeDeps } from "./fake-deps";

function setup(storage: Record<string, string> = {}) {
  const world = fakeDeps({}, storage);
  const ctx = { selected: "p1" as string | undefined, running: false, launching: false, watching: true };
  const console = new GameConsole(world.deps.clock, world.deps.storage, () => 0.5, {
    selectedId: () => ctx.selected,
    gameRunning: () => ctx.running,
    launching: () => ctx.launching,
    watching: () => ctx.watching,
  });
  const line = (text: string) => console.receive({ line: text, source: "stdout" });
  return { ...world, console, ctx, line };
}

describe("console store", () => {
  it("batches lines for 150 ms and sends install lines without an instance to the install target", () => {
    const { console, clock, ctx, line } = setup();
    line("first");
    expect(console.shownLines()).toEqual([]);
    clock.advance(150);
    expect(console.shownLines().map((l) => l.line)).toEqual(["first"]);
    ctx.selected = undefined;
    line("[Vanilla] Downloading");
    line("dropped without an instance");
    clock.advance(150);
    expect(console.state.get().byTarget[INSTALL_TARGET].lines.map((l) => l.line)).toEqual(["[Vanilla] Downloading"]);
  });

  it("holds the last 500 lines while nobody watches a running game and shows them when watched", () => {
    const { console, clock, ctx, line } = setup();
    Object.assign(ctx, { running: true, watching: false });
    for (let i = 0; i < 600; i++) line(`line ${i}`);
    clock.advance(1000);
    expect(console.shownLines()).toEqual([]);
    ctx.watching = true;
    console.releaseHeld();
    const shown = console.shownLines();
    expect(shown).toHaveLength(500);
    expect(shown[0].line).toBe("line 100");
  });

  it("archives each launch's lines as a session and keeps the newest 25", () => {
    const { console, clock, line } = setup();
    for (let i = 0; i < 26; i++) {
      console.startSession("p1");
      line(`run ${i}`);
      clock.advance(150);
    }
    console.startSession("p1");
    const sessions = console.state.get().byTarget.p1.sessions;
    expect(sessions).toHaveLength(25);
    expect(sessions[0].lines[0].line).toBe("run 25");
    expect(sessions[24].lines[0].line).toBe("run 1");
    expect(console.state.get().byTarget.p1.lines).toEqual([]);
  });

  it("writes the history 2.5 s after a change, not while the game runs", () => {
    const { console, clock, ctx, line, store } = setup();
    line("kept");
    clock.advance(150 + 2499);
    expect(store.get(STORAGE_KEY)).toBeUndefined();
    clock.advance(1);
    expect(JSON.parse(store.get(STORAGE_KEY)!).byProfile.p1.lines[0].line).toBe("kept");
    ctx.running = true;
    store.delete(STORAGE_KEY);
    line("during the game");
    clock.advance(5000);
    expect(store.get(STORAGE_KEY)).toBeUndefined();
    console.dispose();
  });

  it("moves an older history to the instance that was selected", () => {
    const old = JSON.stringify({ lines: [{ id: 1, line: "old", source: "stderr" }, "junk"], sessions: [{ startedAt: "x" }] });
    const { console } = setup({ game_console_persist_v1: old, modpacks_selected_profile_id: "p9" });
    const entry = console.state.get().byTarget.p9;
    expect(entry.lines).toEqual([{ id: 1, line: "old", source: "stderr" }]);
    expect(entry.sessions[0]).toMatchObject({ id: "1000000-0", startedAt: 1000000, lines: [] });
  });
});
