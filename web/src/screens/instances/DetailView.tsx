import { useRef, useState } from "react";
import { ArrowLeft, Camera, Check, Archive, FolderOpen, Info, Package, Pencil, RefreshCw, X } from "lucide-react";
import { revealItemInDir } from "../../bridge/opener";
import { useLauncher, useT } from "../../shell/launcher-context";
import { InstanceInfoDialog } from "../../shell/InstanceInfoDialog";
import { CONTENT_TABS } from "../../state/instances-screen/content";
import type { InstanceListEntry } from "../../state/instances";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { InstanceAvatar } from "../../widgets/InstanceAvatar";
import { TextInput } from "../../widgets/TextInput";
import { ContentRows } from "./ContentRows";
import { InstanceDialogs, type InstanceDialogKind } from "./dialogs/InstanceDialogs";
import { InstanceFacts } from "./InstanceCard";
import { ManageConsole, useSplit } from "./ManageConsole";
import { MissingFilesBanner } from "./MissingFilesBanner";
import { useScreen } from "./screen-context";
import { UpdatesDialog } from "./UpdatesDialog";

function IconButton({ title, onClick, children, testId }: { title: string; onClick(): void; children: React.ReactNode; testId?: string }) {
  return (
    <button title={title} aria-label={title} onClick={onClick} className="glass-control p-2 text-white/80 hover:text-white" data-testid={testId}>
      {children}
    </button>
  );
}

export function DetailView({ entry }: { entry: InstanceListEntry }) {
  const launcher = useLauncher();
  const t = useT();
  const { screen, detail } = useScreen();
  const s = useStore(screen.state);
  const d = useStore(detail.state);
  const [info, setInfo] = useState(false);
  const [dialog, setDialog] = useState<InstanceDialogKind | null>(null);
  const row = useRef<HTMLDivElement>(null);
  const split = useSplit(row);
  const selected = s.selectedId === entry.id;
  const openFolder = () => revealItemInDir(entry.directory).catch(() => launcher.notify("error", "modpacks.toast.openFolderFailed"));
  const enabledCount = d.items.filter((i) => i.enabled).length;
  return (
    <div className="flex h-full min-h-0 flex-col gap-3" data-testid="detail-view" data-no-drag>
      <div className="glass-panel flex flex-wrap items-center gap-3 rounded-3xl p-4">
        <InstanceAvatar
          id={entry.id}
          name={entry.name}
          sizeClass="h-14 w-14"
          refreshKey={s.avatarRefresh[entry.id] ?? 0}
          editable
          editTooltip={t("modpacks.profile.changeIconTitle")}
          onEdit={() => void screen.changeIcon(entry.id)}
          testId="detail-avatar"
        />
        <div className="min-w-0 flex-1">
          {s.renaming.open ? (
            <div className="flex items-center gap-2">
              <div className="flex-1">
                <TextInput
                  autoFocus
                  value={s.renaming.text}
                  onChange={(e) => screen.setRenameText(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") void screen.saveRename();
                    if (e.key === "Escape") screen.closeRename();
                  }}
                  data-testid="rename-input"
                />
              </div>
              <Button size="sm" variant="emerald" onClick={() => void screen.saveRename()} aria-label="✓">
                <Check className="h-4 w-4" />
              </Button>
              <Button size="sm" onClick={() => screen.closeRename()} aria-label="✕">
                <X className="h-4 w-4" />
              </Button>
            </div>
          ) : (
            <div className="flex items-center gap-2">
              <h1 className="ui-title truncate" data-testid="detail-name" title={entry.name} data-tip-overflow>
                {entry.name}
              </h1>
              <button title={t("modpacks.profileInfo.buttonTitle")} onClick={() => setInfo(true)} className="text-white/60 hover:text-white">
                <Info className="h-4 w-4" />
              </button>
              <button title={t("common.rename")} onClick={() => screen.startRename(entry.id)} className="text-white/60 hover:text-white">
                <Pencil className="h-4 w-4" />
              </button>
            </div>
          )}
          <InstanceFacts entry={entry} sizeWords="tooltip" />
        </div>
        <div className="flex items-center gap-2">
          <Button variant="ghost" onClick={() => screen.setView("list")} data-testid="back-to-list">
            <ArrowLeft className="h-4 w-4" />
            {t("modpacks.manage.backToList")}
          </Button>
          <IconButton title={t("modpacks.manage.openFolder")} onClick={() => void openFolder()}>
            <FolderOpen className="h-4 w-4" />
          </IconButton>
          <IconButton title={t("modpacks.manage.exportBuild")} onClick={() => setDialog("export")} testId="open-export">
            <Package className="h-4 w-4" />
          </IconButton>
          <IconButton title={t("modpacks.manage.backups")} onClick={() => setDialog("backups")} testId="open-backups">
            <Archive className="h-4 w-4" />
          </IconButton>
          <IconButton title={t("modpacks.screenshots.title")} onClick={() => setDialog("screenshots")} testId="open-screenshots">
            <Camera className="h-4 w-4" />
          </IconButton>
          <Button size="md" variant={selected ? "secondary" : "emerald"} title={t("modpacks.manage.selectProfile")} onClick={() => void screen.toggleSelect(entry)} data-testid="detail-select">
            {selected ? t("modpacks.actions.unselect") : t("modpacks.actions.select")}
          </Button>
        </div>
      </div>
      <MissingFilesBanner id={entry.id} />
      <div ref={row} className={`flex min-h-0 flex-1 gap-3 ${split.wide ? "flex-row" : "flex-col"}`}>
        {/* Over the console it keeps room for a few rows at least: the page scrolls before the
            list shrinks to nothing. */}
        <div className={`glass-panel @container flex flex-col gap-3 rounded-3xl p-4 ${split.wide ? "min-h-0" : "min-h-56"}`} style={split.wide ? { flexBasis: `${split.share * 100}%`, flexGrow: 0, flexShrink: 0 } : { flex: 1 }} data-testid="content-panel">
          {/* The search joins the tabs' row where it has room, so the list keeps that row too. */}
          <div className="flex flex-wrap items-center gap-2">
            {CONTENT_TABS.map((tab) => (
              <button key={tab} aria-pressed={s.tab === tab} className={`rounded-xl px-3 py-1.5 text-sm ${s.tab === tab ? "bg-white/15 font-semibold" : "text-white/60"}`} onClick={() => screen.requestTab(tab)} data-testid={`content-tab-${tab}`}>
                {t(`modpacks.contentTabs.${tab}`)}
              </button>
            ))}
            <div className="order-last min-w-0 basis-full @3xl:order-none @3xl:basis-48 @3xl:grow">
              <TextInput value={d.search} placeholder={t("modpacks.manage.searchFiles")} onChange={(e) => detail.setSearch(e.target.value)} data-testid="file-search" />
            </div>
            <div className="ml-auto flex items-center gap-2">
              {s.tab === "resourcepacks" && (
                <Button size="sm" disabled={d.loading || enabledCount < 2} onClick={() => detail.setReorder(!d.reorder)} data-testid="reorder-toggle">
                  {d.reorder ? t("modpacks.manage.reorderResourcePacksDone") : t("modpacks.manage.reorderResourcePacks")}
                </Button>
              )}
              <Button size="sm" disabled={d.checkingUser} onClick={() => void detail.check()} data-testid="check-updates">
                {d.checkingUser ? t("modpacks.contentUpdates.checking") : t("modpacks.contentUpdates.check")}
              </Button>
              <button title={t("modpacks.manage.rescan")} aria-label={t("modpacks.manage.rescan")} onClick={() => void detail.loadItems()} className="glass-control p-1.5">
                <RefreshCw className="h-4 w-4" />
              </button>
              <div className="relative">
                <Button size="sm" variant="emerald" onClick={() => detail.toggleAddMenu()} data-testid="add-menu">
                  {t("common.add")}
                </Button>
                {d.addMenu && (
                  <div className="glass-modal absolute right-0 top-full z-20 mt-1 w-56 p-1 text-sm">
                    <button
                      className="w-full rounded-lg px-3 py-2 text-left hover:bg-white/10"
                      onClick={() => {
                        detail.toggleAddMenu();
                        launcher.setTab("mods");
                      }}
                    >
                      {t("modpacks.manage.downloadFromCatalog")}
                    </button>
                    <button className="w-full rounded-lg px-3 py-2 text-left hover:bg-white/10" onClick={() => void detail.chooseFiles()} data-testid="choose-files">
                      {t("modpacks.manage.chooseFileFromPc")}
                    </button>
                  </div>
                )}
              </div>
            </div>
          </div>
          <ContentRows />
        </div>
        {split.wide && (
          <div
            role="separator"
            aria-orientation="vertical"
            aria-valuenow={Math.round(split.share * 100)}
            aria-valuemin={22}
            aria-valuemax={90}
            aria-label={t("modpacks.manage.splitResizeAria")}
            title={t("modpacks.manage.splitResizeTitle")}
            className="w-1.5 shrink-0 cursor-col-resize rounded-full bg-white/10 hover:bg-white/25"
            onPointerDown={split.startResize}
          />
        )}
        <ManageConsole entryId={entry.id} splitBar={split.wide} />
      </div>
      {info && <InstanceInfoDialog entry={entry} onClose={() => setInfo(false)} />}
      <UpdatesDialog name={entry.name} />
      <InstanceDialogs kind={dialog} profileId={dialog ? entry.id : null} onClose={() => setDialog(null)} />
    </div>
  );
}
