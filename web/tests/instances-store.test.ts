import { describe, expect, it } from "vitest";
import type { InstanceProfileSummary } from "../src/bridge/records";
import { Instances, toEntry } from "../src/state/instances";
import { PageCache } from "../src/state/page-cache";
import { deferred, fakeDeps, settle } from "./fake-deps";

const summary = (id: string, loader_version: string): InstanceProfileSummary =>
  ({ id, name: id, game_version: "1.20.1", loader: "fabric", loader_version, created_at: 1, mods_count: 0, resourcepacks_count: 0, shaderpacks_count: 0, total_size_bytes: 0, directory: `/i/${id}` }) as InstanceProfileSummary;

function store(answers: ReturnType<typeof deferred<InstanceProfileSummary[]>>[]) {
  let n = 0;
  const world = fakeDeps({ get_profiles: () => answers[n++].promise, delete_profile: null });
  return new Instances(world.deps, new PageCache(() => world.clock.now()), { notify: () => {} });
}

describe("instance list", () => {
  it("a list asked for before a local change does not undo it; one asked for after it applies", async () => {
    const first = deferred<InstanceProfileSummary[]>();
    const second = deferred<InstanceProfileSummary[]>();
    const instances = store([first, second]);
    const loading = instances.loadList();
    instances.replace(summary("a", "0.16.0"));
    first.resolve([summary("a", "0.15.11"), summary("b", "1")]);
    await loading;
    expect(instances.state.get().list.map((e) => [e.id, e.loader_version])).toEqual([["a", "0.16.0"]]);

    const again = instances.loadList();
    second.resolve([summary("a", "0.16.0"), summary("b", "1")]);
    await again;
    expect(instances.state.get().list.map((e) => e.id)).toEqual(["a", "b"]);
  });

  it("a removed instance does not come back from a list asked for before the removal", async () => {
    const first = deferred<InstanceProfileSummary[]>();
    const instances = store([first]);
    instances.setList([summary("a", "1"), summary("b", "1")].map(toEntry));
    const loading = instances.loadList();
    await instances.remove("b");
    first.resolve([summary("a", "1"), summary("b", "1")]);
    await loading;
    await settle();
    expect(instances.state.get().list.map((e) => e.id)).toEqual(["a"]);
  });
});
