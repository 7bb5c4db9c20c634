// The export dialog's file tree: which paths count as chosen, the tick rules that keep the set
// at the coarsest paths the user picked, presets, search and the ignore-pattern text.
import type { FileNode } from "../../bridge/records";

export const RECOMMENDED_NAMES = [
  "mods",
  "config",
  "resourcepacks",
  "shaderpacks",
  "datapacks",
  "options.txt",
  "optionsof.txt",
  "optionsshaders.txt",
  "servers.dat",
  "servers.dat_old",
];
export const MINIMAL_NAMES = ["mods", "config", "options.txt"];
export const NEVER_BY_FALLBACK = ["saves", "logs", "crash-reports", "screenshots"];
export const QUICK_SELECT_NAMES = ["mods", "config", "resourcepacks", "shaderpacks", "datapacks", "options.txt", "servers.dat"];
export const DEFAULT_IGNORES = ["logs/", "crash-reports/", "screenshots/", "saves/", ".cache/", "cache/", "*.log", "config.json", "settings.json"].join("\n");

export type NodeState = "all" | "some" | "none";
export type Selection = ReadonlySet<string>;

function childrenOf(node: FileNode): FileNode[] {
  return Array.isArray(node.children) ? node.children : [];
}

// The folders above a path, nearest first.
export function ancestorsOf(path: string): string[] {
  const out: string[] = [];
  let p = path;
  for (let cut = p.lastIndexOf("/"); cut > 0; cut = p.lastIndexOf("/")) {
    p = p.slice(0, cut);
    out.push(p);
  }
  return out;
}

export function isSelected(selection: Selection, path: string): boolean {
  return selection.has(path) || ancestorsOf(path).some((a) => selection.has(a));
}

export function isBelow(path: string, folder: string): boolean {
  return path.startsWith(`${folder}/`);
}

function filesBelow(node: FileNode): FileNode[] {
  return childrenOf(node).flatMap((c) => (c.is_dir ? filesBelow(c) : [c]));
}

export function nodeState(selection: Selection, node: FileNode): NodeState {
  if (!node.is_dir) return isSelected(selection, node.path) ? "all" : "none";
  const files = filesBelow(node);
  if (files.length === 0) return isSelected(selection, node.path) ? "all" : "none";
  const chosen = files.filter((f) => isSelected(selection, f.path)).length;
  return chosen === 0 ? "none" : chosen === files.length ? "all" : "some";
}

function findNode(tree: FileNode[], path: string): FileNode | undefined {
  for (const node of tree) {
    if (node.path === path) return node;
    if (node.is_dir && isBelow(path, node.path)) return findNode(childrenOf(node), path);
  }
  return undefined;
}

export function defaultSelection(tree: FileNode[]): Set<string> {
  const recommended = tree.filter((n) => RECOMMENDED_NAMES.includes(n.name));
  const chosen = recommended.length > 0 ? recommended : tree.filter((n) => !NEVER_BY_FALLBACK.includes(n.name));
  return new Set(chosen.map((n) => n.path));
}

export function presetSelection(tree: FileNode[], preset: "recommended" | "minimal" | "full"): Set<string> {
  const names = preset === "recommended" ? RECOMMENDED_NAMES : preset === "minimal" ? MINIMAL_NAMES : null;
  return new Set(tree.filter((n) => !names || names.includes(n.name)).map((n) => n.path));
}

// Ticking or unticking one node. A chosen ancestor is first opened up into the files below it,
// except the node's own branch, so the node can change without touching its siblings.
export function tick(tree: FileNode[], selection: Selection, node: FileNode, on: boolean): Set<string> {
  const next = new Set(selection);
  for (const ancestor of ancestorsOf(node.path)) {
    if (!next.has(ancestor)) continue;
    next.delete(ancestor);
    const folder = findNode(tree, ancestor);
    for (const file of folder ? filesBelow(folder) : []) {
      if (file.path !== node.path && !isBelow(file.path, node.path)) next.add(file.path);
    }
  }
  if (node.is_dir) for (const p of [...next]) if (isBelow(p, node.path)) next.delete(p);
  if (on) next.add(node.path);
  else next.delete(node.path);
  return next;
}

// Quick-select chips toggle a top-level node: deselect when fully chosen, else choose it.
export function toggleWhole(tree: FileNode[], selection: Selection, node: FileNode): Set<string> {
  return tick(tree, selection, node, nodeState(selection, node) !== "all");
}

export function quickSelectNodes(tree: FileNode[]): FileNode[] {
  return QUICK_SELECT_NAMES.map((name) => tree.find((n) => n.name === name)).filter((n): n is FileNode => n !== undefined);
}

// The number and total size of the chosen files, files inside chosen folders included.
export function selectedSummary(tree: FileNode[], selection: Selection): { count: number; size: number } {
  let count = 0;
  let size = 0;
  const walk = (nodes: FileNode[]) => {
    for (const n of nodes) {
      if (n.is_dir) walk(childrenOf(n));
      else if (isSelected(selection, n.path)) {
        count++;
        size += Number.isFinite(n.size) ? n.size : 0;
      }
    }
  };
  walk(tree);
  return { count, size };
}

// Search keeps a matching folder whole and a non-matching one with its matching descendants.
export function filterTree(tree: FileNode[], search: string): FileNode[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return tree;
  const keep = (nodes: FileNode[]): FileNode[] =>
    nodes.flatMap((n) => {
      if (n.name.toLowerCase().includes(needle) || n.path.toLowerCase().includes(needle)) return [n];
      if (!n.is_dir) return [];
      const children = keep(childrenOf(n));
      return children.length > 0 ? [{ ...n, children }] : [];
    });
  return keep(tree);
}

export function ignoresFromText(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "" && !line.startsWith("#"));
}
