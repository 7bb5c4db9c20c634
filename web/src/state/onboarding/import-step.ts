// Onboarding's import step: find instances of other launchers (every known launcher's default
// place, or one folder), then import the chosen ones one after another.
import type { ExternalLauncherType, ImportableInstance } from "../../bridge/records";
import type { Deps } from "../deps";
import { externalImportArgs } from "../external-import";
import { failure, type Failure } from "../failure";
import { Store } from "../store";

export const LAUNCHER_CHOICES: ExternalLauncherType[] = ["auto", "prism_launcher", "multi_m_c", "curse_forge", "a_t_launcher", "g_d_launcher"];
// What an automatic scan asks, in this order.
export const AUTO_SCAN_ORDER: ExternalLauncherType[] = ["prism_launcher", "multi_m_c", "curse_forge", "a_t_launcher", "g_d_launcher"];
const LAUNCHER_NAMES: Partial<Record<ExternalLauncherType, string>> = {
  prism_launcher: "Prism Launcher",
  multi_m_c: "MultiMC",
  curse_forge: "CurseForge",
  a_t_launcher: "ATLauncher",
  g_d_launcher: "GDLauncher",
};

export function launcherLabel(id: string, t: (key: string) => string): string {
  if (id === "auto") return t("onboarding.import.launcherAuto");
  return LAUNCHER_NAMES[id as ExternalLauncherType] ?? t("onboarding.import.unknownLauncher");
}

export const instanceKey = (i: Pick<ImportableInstance, "launcher_type" | "path">) => `${i.launcher_type}::${i.path}`;

// The found instances of several launchers: each key once (its first sighting), by name.
export function mergeFound(lists: ImportableInstance[][], locale: string): ImportableInstance[] {
  const byKey = new Map<string, ImportableInstance>();
  for (const list of lists) for (const i of list) if (!byKey.has(instanceKey(i))) byKey.set(instanceKey(i), i);
  return [...byKey.values()].sort((a, b) => a.display_name.toLowerCase().localeCompare(b.display_name.toLowerCase(), locale));
}

export interface ImportStepState {
  launcher: ExternalLauncherType;
  path: string;
  instances: ImportableInstance[];
  selected: string[];
  scanned: boolean;
  scanning: boolean;
  importing: boolean;
  error: Failure | null;
  progress: string | null;
}

export interface ImportStepHooks {
  t(key: string, values?: Record<string, unknown>): string;
  locale(): string;
  pickFolder(): Promise<string | null>;
  // Every chosen instance was imported.
  done(): void;
  // Instances were added to the launcher (also when a later one failed).
  imported(): void;
}

export class ImportStep {
  readonly state = new Store<ImportStepState>({
    launcher: "auto",
    path: "",
    instances: [],
    selected: [],
    scanned: false,
    scanning: false,
    importing: false,
    error: null,
    progress: null,
  });
  // Only the newest scan's answer is shown: one for a launcher chosen before is dropped.
  private scanGeneration = 0;
  // A path the user typed or picked is never replaced by a default that answers later, nor
  // emptied by the choice of a launcher.
  private pathEdits = 0;
  private pathTyped = false;

  constructor(
    private readonly deps: Deps,
    private readonly hooks: ImportStepHooks,
  ) {}

  busy(): boolean {
    const s = this.state.get();
    return s.scanning || s.importing;
  }

  async chooseLauncher(launcher: ExternalLauncherType): Promise<void> {
    this.scanGeneration++;
    this.state.update({ launcher, instances: [], selected: [], scanned: false, scanning: false, error: null, ...(this.pathTyped ? {} : { path: "" }) });
    if (this.pathTyped || launcher === "auto" || !LAUNCHER_NAMES[launcher]) return;
    const edits = this.pathEdits;
    const path = await this.deps.call("default_external_launcher_path", { launcherType: launcher }).catch(() => null);
    if (this.state.get().launcher === launcher && this.pathEdits === edits) this.state.update({ path: typeof path === "string" ? path : "" });
  }

  setPath(path: string): void {
    this.pathEdits++;
    this.pathTyped = path.trim() !== "";
    this.state.update({ path, scanned: false, error: null });
  }

  async browse(): Promise<void> {
    const path = await this.hooks.pickFolder().catch(() => null);
    if (path) this.setPath(path);
  }

  async scan(): Promise<void> {
    if (this.state.get().importing) return;
    const generation = ++this.scanGeneration;
    const { launcher } = this.state.get();
    const path = this.state.get().path.trim();
    this.state.update({ scanning: true, error: null, scanned: true });
    let found: ImportableInstance[] = [];
    let error: Failure | null = null;
    try {
      if (launcher === "auto" && !path) {
        const lists: ImportableInstance[][] = [];
        for (const launcherType of AUTO_SCAN_ORDER) {
          lists.push((await this.deps.call("list_importable_instances", { launcherType, basePath: null }).catch(() => null)) ?? []);
        }
        found = mergeFound(lists, this.hooks.locale());
      } else {
        found = (await this.deps.call("list_importable_instances", { launcherType: launcher, basePath: path || null })) ?? [];
      }
    } catch (e) {
      error = failure(this.hooks.t("onboarding.import.scanFailed"), e);
    }
    if (generation !== this.scanGeneration) return;
    this.state.update({ instances: found, selected: found.map(instanceKey), error, scanning: false });
  }

  toggle(key: string): void {
    if (this.busy()) return;
    const { selected } = this.state.get();
    this.state.update({ selected: selected.includes(key) ? selected.filter((k) => k !== key) : [...selected, key] });
  }

  // The chosen instances in list order, one at a time; the first failure stops the run.
  async importSelected(): Promise<void> {
    const s = this.state.get();
    if (this.busy() || s.selected.length === 0) return;
    const chosen = s.instances.filter((i) => s.selected.includes(instanceKey(i)));
    const basePath = s.path.trim() || null;
    this.state.update({ importing: true, error: null });
    let failed: Failure | null = null;
    let imported = 0;
    for (const [index, instance] of chosen.entries()) {
      this.state.update({ progress: this.hooks.t("onboarding.import.progress", { current: index + 1, total: chosen.length, name: instance.display_name }) });
      try {
        await this.deps.call("import_selected_external_instance", externalImportArgs(instance, s.launcher, basePath));
        imported++;
        // An imported instance leaves the selection, so trying again does not import it twice.
        this.state.update({ selected: this.state.get().selected.filter((k) => k !== instanceKey(instance)) });
      } catch (e) {
        failed = failure(this.hooks.t("onboarding.import.errorGeneric"), e);
        break;
      }
    }
    this.state.update({ importing: false, progress: null, error: failed });
    if (imported > 0) this.hooks.imported();
    if (failed === null) this.hooks.done();
  }
}
