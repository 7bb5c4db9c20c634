import { describe, expect, it } from "vitest";
import { Jobs } from "../src/state/jobs";
import { centreRows, customColours, Notifications, resolveIcon } from "../src/state/notifications";
import { ManualClock } from "./fake-deps";

function setup(notifyInfo = true) {
  const clock = new ManualClock();
  const n = new Notifications(clock, () => 0.25, { notifyInfo: () => notifyInfo });
  return { clock, n };
}

describe("notifications", () => {
  it("merges the same message into one toast and keeps every centre item", () => {
    const { clock, n } = setup();
    expect(n.show("error", "boom").merged).toBe(false);
    clock.advance(1000);
    expect(n.show("error", "boom").merged).toBe(true);
    clock.advance(1000);
    n.show("error", "boom");
    const s = n.state.get();
    expect(s.toasts.map((t) => t.count)).toEqual([3]);
    expect(s.centre).toHaveLength(3);
    // The merged toast's timer restarted at the last merge.
    clock.advance(4300 - 1);
    expect(n.state.get().toasts[0].leaving).toBe(false);
    clock.advance(1);
    expect(n.state.get().toasts[0].leaving).toBe(true);
    clock.advance(200);
    expect(n.state.get().toasts).toEqual([]);
  });

  it("plays the sound for a new info or error, or when asked; never for a merge, a silent one or with sounds off", () => {
    const clock = new ManualClock();
    let sounds = 0;
    let soundsOn = true;
    const n = new Notifications(clock, () => 0.25, { notifyInfo: () => true, soundsOn: () => soundsOn, playSound: () => void sounds++ });
    n.show("error", "boom");
    n.show("error", "boom");
    n.show("info", "note");
    n.show("success", "done");
    n.show("warning", "careful", { sound: true });
    n.show("info", "feed", { silent: true });
    expect(sounds).toBe(3);
    soundsOn = false;
    n.show("error", "other");
    expect(sounds).toBe(3);
  });

  it("pushes out the oldest of two visible toasts", () => {
    const { n } = setup();
    n.show("info", "a");
    n.show("success", "b");
    n.show("warning", "c");
    expect(n.state.get().toasts.map((t) => [t.message, t.leaving])).toEqual([
      ["a", true],
      ["b", false],
      ["c", false],
    ]);
  });

  it("drops info notifications entirely when they are turned off", () => {
    const { n } = setup(false);
    expect(n.show("info", "quiet").shown).toBe(false);
    n.show("error", "loud");
    expect(n.state.get().centre.map((i) => i.message)).toEqual(["loud"]);
  });

  it("groups more than three equal centre items", () => {
    const { clock, n } = setup();
    for (let i = 0; i < 4; i++) (clock.advance(10), n.show("error", "x"));
    for (let i = 0; i < 3; i++) (clock.advance(10), n.show("info", "y"));
    const rows = centreRows(n.state.get().centre);
    expect(rows.map((r) => [r.item.message, r.groupCount])).toEqual([
      ["y", 1],
      ["y", 1],
      ["y", 1],
      ["x", 4],
    ]);
    n.setCentreOpen(true);
    expect(centreRows(n.state.get().centre).some((r) => r.unread)).toBe(false);
  });

  it("reads custom colours and icon texts", () => {
    expect(customColours("#ffffff")).toEqual({ background: "#FFFFFFF2", border: "#ffffff73", text: "#000" });
    expect(customColours("#000000")?.text).toBe("#fff");
    // Anything but "#RRGGBB" never reaches the styles: the toast keeps the info look.
    for (const other of ["purple", "url(https://tracker.example/x.png)", "#fff", "#12345g"]) expect(customColours(other)).toBeUndefined();
    expect(["bell.png", "logo.svg", "WARN", "https://x/y.png", "/a.png", "../x.png"].map(resolveIcon)).toEqual([
      "/launcher-assets/bell.png",
      undefined,
      "/launcher-assets/warn.png",
      "https://x/y.png",
      "/a.png",
      undefined,
    ]);
  });
});

describe("jobs", () => {
  it("replaces a job with the same id at the end and makes ids that never repeat", () => {
    const jobs = new Jobs();
    jobs.start("a", "A", "version");
    jobs.start("b", "B", "mod");
    jobs.setStatus("a", "paused");
    jobs.start("a", "A again", "version", 30);
    expect(jobs.list.get().map((j) => [j.id, j.label, j.status, j.percent])).toEqual([
      ["b", "B", "running", null],
      ["a", "A again", "running", 30],
    ]);
    // Ids of one kind never repeat, and carry their kind.
    const [first, second] = [jobs.makeId("mod"), jobs.makeId("mod")];
    expect(first).toMatch(/^mod-/);
    expect(second).not.toBe(first);
  });
});
