import { useState, type DragEvent, type MouseEvent } from "react";
import { ChevronDown, ChevronRight, LayoutGrid, List, Plus, RefreshCw, Upload } from "lucide-react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { InstanceInfoDialog } from "../../shell/InstanceInfoDialog";
import type { InstanceGroup } from "../../state/instances-screen/groups";
import { searchMatches } from "../../state/instances-screen/screen";
import type { InstanceListEntry } from "../../state/instances";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { ContextMenuBox, MenuItem } from "../../widgets/ContextMenuBox";
import { TextInput } from "../../widgets/TextInput";
import { InstanceDialogs, type InstanceDialogKind } from "./dialogs/InstanceDialogs";
import { GROUP_STYLES, GroupDialog, type GroupDialogState } from "./GroupDialog";
import { InstanceCard } from "./InstanceCard";
import { useScreen } from "./screen-context";

type Menu = { kind: "instance"; entry: InstanceListEntry; x: number; y: number } | { kind: "group"; group: InstanceGroup; x: number; y: number } | { kind: "background"; x: number; y: number };

const dragIds = (e: DragEvent) => (e.dataTransfer.getData("text/plain") || "").split(",").filter(Boolean);

export function InstanceList({ onCreate }: { onCreate(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const { screen } = useScreen();
  const s = useStore(screen.state);
  const { pins } = useStore(launcher.instances.state);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [groupDialog, setGroupDialog] = useState<GroupDialogState | null>(null);
  const [info, setInfo] = useState<InstanceListEntry | null>(null);
  const [dialog, setDialog] = useState<{ kind: InstanceDialogKind; id: string } | null>(null);
  const shown = s.list.filter((e) => searchMatches(e, s.search));
  const grouped = new Set(s.groups.flatMap((g) => g.profileIds));
  const ungrouped = shown.filter((e) => !grouped.has(e.id));
  const searching = s.search.trim() !== "";

  const onBackground = (e: MouseEvent) => {
    if ((e.target as HTMLElement).closest("[data-card],[data-group-header],button,input")) return;
    e.preventDefault();
    setMenu({ kind: "background", x: e.clientX, y: e.clientY });
  };
  const dropZone = (target: string) => ({
    onDragOver: (e: DragEvent) => {
      e.preventDefault();
      screen.dragOver(target);
    },
    onDragLeave: () => screen.dragOver(null),
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      screen.drop(target, dragIds(e));
    },
  });
  // One backup store for the list's menu and the backups dialog: one create at a time.
  const backupStore = launcher.instanceDialogs.backups;
  const backingUp = useStore(backupStore.state).creatingFor !== null;
  const backup = (id: string) => backupStore.create(id);
  const card = (entry: InstanceListEntry) => (
    <InstanceCard
      key={entry.id}
      entry={entry}
      selected={s.selectedId === entry.id}
      multi={s.multi.includes(entry.id)}
      pinned={pins.includes(entry.id)}
      refresh={s.avatarRefresh[entry.id] ?? 0}
      onMenu={(x, y) => setMenu({ kind: "instance", entry, x, y })}
    />
  );
  const cards = (list: InstanceListEntry[]) => <div className={`grid gap-3 ${s.layout === "grid" ? "grid-cols-1 xl:grid-cols-2" : "grid-cols-1"}`}>{list.map(card)}</div>;
  const run = (action: () => void) => () => {
    setMenu(null);
    action();
  };
  return (
    <div className="flex h-full min-h-0 flex-col gap-3" data-testid="instance-list">
      <div className="flex flex-wrap items-center gap-2" data-no-drag>
        <div className="min-w-[14rem] flex-1">
          <TextInput value={s.search} placeholder={t("modpacks.list.searchPlaceholder")} onChange={(e) => screen.state.update({ search: e.target.value })} clearLabel={t("common.clear")} data-testid="instance-search" />
        </div>
        <Button variant="emerald" onClick={onCreate} data-testid="open-create">
          <Plus className="h-4 w-4" />
          {t("modpacks.actions.create")}
        </Button>
        <Button onClick={() => screen.setView("import")} data-testid="open-import">
          <Upload className="h-4 w-4" />
          {t("modpacks.actions.import")}
        </Button>
        <Button onClick={() => void screen.load()} title={t("modpacks.actions.refresh")} aria-label={t("modpacks.actions.refresh")}>
          <RefreshCw className="h-4 w-4" />
        </Button>
        <div className="flex rounded-xl border border-white/10">
          {(["list", "grid"] as const).map((layout) => (
            <button key={layout} title={t(`modpacks.list.layout.${layout}`)} aria-label={t(`modpacks.list.layout.${layout}`)} aria-pressed={s.layout === layout} className={`px-2 py-1.5 ${s.layout === layout ? "bg-white/15" : "text-white/60"}`} onClick={() => screen.setLayout(layout)}>
              {layout === "list" ? <List className="h-4 w-4" /> : <LayoutGrid className="h-4 w-4" />}
            </button>
          ))}
        </div>
      </div>
      <div className="flex gap-3 text-xs text-white/60">
        <span>{t("modpacks.header.totalProfiles", { count: s.list.length })}</span>
        {s.multi.length > 0 && <span className="text-sky-300">{t("modpacks.list.selectedCount", { count: s.multi.length })}</span>}
        {s.loading && <span>{t("modpacks.common.loading")}</span>}
      </div>
      <div className="min-h-0 flex-1 space-y-4 overflow-y-auto pb-4 pr-1" onContextMenu={onBackground} data-testid="instance-list-body">
        {s.groups.map((group) => {
          const members = group.profileIds.map((id) => shown.find((e) => e.id === id)).filter((e) => e !== undefined);
          if (searching && group.profileIds.length > 0 && members.length === 0) return null;
          const style = GROUP_STYLES[group.color];
          const over = s.dropTarget === group.id && s.dragging.length > 0;
          return (
            <section key={group.id} className={`rounded-2xl border p-3 ${style.border} ${over && !group.collapsed ? `ring-2 ${style.ring}` : ""}`} data-group={group.id} {...dropZone(group.id)}>
              <div
                data-group-header
                className={`flex items-center gap-2 rounded-xl px-2 py-1 ${style.tint}`}
                onContextMenu={(e) => {
                  e.preventDefault();
                  setMenu({ kind: "group", group, x: e.clientX, y: e.clientY });
                }}
              >
                <button aria-label={group.collapsed ? "Expand" : "Collapse"} onClick={() => screen.toggleCollapsed(group.id)}>
                  {group.collapsed ? <ChevronRight className="h-4 w-4" /> : <ChevronDown className="h-4 w-4" />}
                </button>
                <span className={`h-2.5 w-2.5 rounded-full ${style.dot}`} />
                <span className={`font-semibold ${style.text}`}>{group.name}</span>
                <span className="text-xs text-white/50">{group.profileIds.length}</span>
                {over && <span className="ml-auto text-xs text-white/60">{t("modpacks.list.dropHint")}</span>}
              </div>
              {!group.collapsed && <div className="mt-3">{members.length > 0 ? cards(members) : <div className="py-3 text-center text-xs text-white/40">{t("modpacks.list.dropHint")}</div>}</div>}
            </section>
          );
        })}
        {(ungrouped.length > 0 || s.groups.length === 0) && (
          <section className={`rounded-2xl p-1 ${s.dropTarget === "ungrouped" && s.dragging.length > 0 ? "ring-2 ring-white/30" : ""}`} data-group="ungrouped" {...dropZone("ungrouped")}>
            {(s.groups.length > 0 || ungrouped.length > 0) && <div className="mb-2 px-1 text-xs font-semibold uppercase tracking-wide text-white/50">{t("modpacks.list.ungroupedTitle")}</div>}
            {cards(ungrouped)}
            {s.dropTarget === "ungrouped" && s.dragging.length > 0 && <div className="py-2 text-center text-xs text-white/50">{t("modpacks.list.dropHint")}</div>}
          </section>
        )}
        {!s.loading && shown.length === 0 && <div className="py-10 text-center text-sm text-white/50" data-testid="instances-empty">{t("modpacks.list.empty")}</div>}
      </div>
      {menu?.kind === "instance" && (
        <ContextMenuBox x={menu.x} y={menu.y} onClose={() => setMenu(null)}>
          <MenuItem onClick={run(() => setInfo(menu.entry))}>{t("modpacks.profileInfo.menuItem")}</MenuItem>
          <MenuItem onClick={run(() => launcher.navigation.requestProfileSettings(menu.entry.id))}>{t("modpacks.contextMenu.settings")}</MenuItem>
          <MenuItem onClick={run(() => void screen.changeIcon(menu.entry.id))}>{t("modpacks.profile.changeIconTitle")}</MenuItem>
          <MenuItem onClick={run(() => void screen.createShortcut(menu.entry.id))}>{t("modpacks.actions.createShortcut")}</MenuItem>
          <MenuItem disabled={backingUp} onClick={run(() => void backup(menu.entry.id))}>{backingUp ? t("modpacks.backups.creating") : t("modpacks.contextMenu.createBackup")}</MenuItem>
          <MenuItem onClick={run(() => setDialog({ kind: "backups", id: menu.entry.id }))}>{t("modpacks.contextMenu.manageBackups")}</MenuItem>
          <MenuItem onClick={run(() => launcher.instances.togglePin(menu.entry.id))}>
            {pins.includes(menu.entry.id) ? t("modpacks.contextMenu.unpinFromSidebar") : t("modpacks.contextMenu.pinToSidebar")}
          </MenuItem>
          <MenuItem disabled={s.duplicating !== null} onClick={run(() => void screen.duplicate(menu.entry.id))}>
            {s.duplicating ? t("modpacks.editor.duplicating") : t("modpacks.editor.duplicate")}
          </MenuItem>
          <MenuItem danger onClick={run(() => screen.askDelete(menu.entry.id))}>
            {t("modpacks.contextMenu.deleteProfile")}
          </MenuItem>
          <MenuItem onClick={run(() => screen.startRename(menu.entry.id))}>{t("modpacks.contextMenu.renameProfile")}</MenuItem>
        </ContextMenuBox>
      )}
      {menu?.kind === "group" && (
        <ContextMenuBox x={menu.x} y={menu.y} onClose={() => setMenu(null)}>
          <MenuItem onClick={run(() => setGroupDialog({ editingId: menu.group.id, name: menu.group.name, color: menu.group.color, profileIds: menu.group.profileIds }))}>{t("modpacks.list.editGroupMenu")}</MenuItem>
          <MenuItem
            danger
            onClick={run(() => {
              screen.removeGroup(menu.group.id);
              if (groupDialog?.editingId === menu.group.id) setGroupDialog(null);
            })}
          >
            {t("modpacks.list.deleteGroupMenu")}
          </MenuItem>
        </ContextMenuBox>
      )}
      {menu?.kind === "background" && (
        <ContextMenuBox x={menu.x} y={menu.y} onClose={() => setMenu(null)}>
          <MenuItem onClick={run(() => setGroupDialog({ editingId: null, name: "", color: "purple", profileIds: [] }))}>{t("modpacks.list.createGroupMenu")}</MenuItem>
        </ContextMenuBox>
      )}
      {groupDialog && <GroupDialog initial={groupDialog} onClose={() => setGroupDialog(null)} />}
      {info && <InstanceInfoDialog entry={info} onClose={() => setInfo(null)} />}
      <InstanceDialogs kind={dialog?.kind ?? null} profileId={dialog?.id ?? null} onClose={() => setDialog(null)} />
    </div>
  );
}
