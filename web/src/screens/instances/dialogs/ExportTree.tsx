// The export dialog's file tree: collapsible folders with tri-state tick boxes and sizes.
import { useEffect, useRef } from "react";
import { ChevronRight, File, Folder } from "lucide-react";
import type { FileNode } from "../../../bridge/records";
import { formatSize } from "../../../i18n";
import { nodeState, type NodeState } from "../../../state/instance-dialogs/export-tree";
import { CutText } from "../../../widgets/CutText";

function TickBox({ state, disabled, onChange }: { state: NodeState; disabled: boolean; onChange(on: boolean): void }) {
  const box = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (box.current) box.current.indeterminate = state === "some";
  }, [state]);
  return <input ref={box} type="checkbox" className="accent-checkbox" checked={state === "all"} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />;
}

export interface ExportTreeProps {
  nodes: FileNode[];
  selection: ReadonlySet<string>;
  expanded: ReadonlySet<string>;
  searching: boolean;
  disabled: boolean;
  language: string;
  onTick(node: FileNode, on: boolean): void;
  onToggle(path: string): void;
}

export function ExportTree(props: ExportTreeProps) {
  const rows: { node: FileNode; depth: number }[] = [];
  const walk = (nodes: FileNode[], depth: number) => {
    for (const node of nodes) {
      rows.push({ node, depth });
      if (node.is_dir && (props.searching || props.expanded.has(node.path))) walk(node.children ?? [], depth + 1);
    }
  };
  walk(props.nodes, 0);
  return (
    <div className="flex flex-col" data-testid="export-tree">
      {rows.map(({ node, depth }) => {
        const state = nodeState(props.selection, node);
        const open = props.searching || props.expanded.has(node.path);
        const share = state === "all" ? 45 : state === "some" ? 20 : 0;
        return (
          <div
            key={node.path}
            className="flex items-center gap-2 rounded-lg py-1 pr-2 text-sm hover:bg-white/5"
            style={{ paddingLeft: 8 + 14 * depth, background: share ? `color-mix(in srgb, var(--accent-color) ${share}%, transparent)` : undefined }}
            data-testid="export-row"
            data-path={node.path}
            data-state={state}
          >
            {node.is_dir ? (
              <button type="button" className="text-white/50 hover:text-white" aria-expanded={open} onClick={() => props.onToggle(node.path)} data-testid="export-row-toggle">
                <ChevronRight className={`h-3.5 w-3.5 transition-transform ${open ? "rotate-90" : ""}`} />
              </button>
            ) : (
              <span className="w-3.5" />
            )}
            <TickBox state={state} disabled={props.disabled} onChange={(on) => props.onTick(node, on)} />
            {node.is_dir ? <Folder className="h-4 w-4 shrink-0 text-amber-200/80" /> : <File className="h-4 w-4 shrink-0 text-white/50" />}
            <CutText text={node.name} className="flex-1 text-white/85" />
            <span className="shrink-0 text-xs text-white/45">{formatSize(props.language, node.size, "bytes")}</span>
          </div>
        );
      })}
    </div>
  );
}
