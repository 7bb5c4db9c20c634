import { useEffect, useLayoutEffect, useState } from "react";
import { open as openDialog } from "../../bridge/dialog";
import { useLauncher, useT } from "../../shell/launcher-context";
import { DeleteInstanceConfirm } from "../../shell/DeleteInstanceConfirm";
import { CreateInstance } from "../../state/instances-screen/create";
import { InstanceDetail } from "../../state/instances-screen/detail";
import { ImportInstance } from "../../state/instances-screen/import";
import { InstancesScreen as ScreenStore } from "../../state/instances-screen/screen";
import { linkScreenToShell } from "../../state/instances-screen/shell-link";
import { useStore } from "../../state/react";
import { CreateView } from "./CreateView";
import { DetailView } from "./DetailView";
import { ImportView } from "./ImportView";
import { InstanceList } from "./InstanceList";
import { ScreenContext, type ScreenParts } from "./screen-context";

// The "modpacks" tab: the instance list, creation, import and one instance's detail.
export default function InstancesScreen() {
  const launcher = useLauncher();
  const t = useT();
  const [parts] = useState<ScreenParts>(() => {
    const screen = new ScreenStore(launcher, (options) => openDialog(options));
    return { screen, create: new CreateInstance(screen), importer: new ImportInstance(screen), detail: new InstanceDetail(screen) };
  });
  const { screen, create, importer, detail } = parts;
  const s = useStore(screen.state);
  const { openedMrpackPath } = useStore(launcher.shell);
  // The shell's handles come and go with the screen on the page itself: a view asked for just
  // after the screen left the page (an instance opened right after another tab was chosen) must
  // wait for the next screen instead of going to this one.
  useLayoutEffect(() => linkScreenToShell(screen, create, launcher.navigation, (id) => launcher.instanceDialogs.open("settings", id)), [screen, create, launcher]);
  useEffect(() => {
    void screen.mount();
    void importer.mount();
    screen.addUnlisten(detail.watchDialogs());
    return () => screen.dispose();
  }, [screen, importer, detail]);
  // A .mrpack opened from outside is taken at once and imported, whatever the view.
  useEffect(() => {
    if (!openedMrpackPath) return;
    launcher.consumeMrpackPath();
    void importer.importMrpack(openedMrpackPath);
  }, [openedMrpackPath, launcher, importer]);
  useEffect(() => detail.follow(), [detail, s.view, s.selectedId, s.tab, s.list]);
  const selected = screen.selected();
  const view = s.view === "manage" && !selected ? "list" : s.view;
  const title =
    view === "create" ? t("modpacks.create.title") : view === "import" ? t("modpacks.header.importMrpack") : view === "manage" ? selected!.name : t("modpacks.header.profiles");
  const deleting = screen.entry(s.confirmDeleteId);
  return (
    <ScreenContext.Provider value={parts}>
      <div className="flex h-full min-h-0 flex-col gap-3" data-testid="screen-modpacks" data-view={view}>
        {view !== "manage" && <h1 className="ui-title">{title}</h1>}
        <div className="min-h-0 flex-1">
          {view === "list" && <InstanceList onCreate={() => create.open()} />}
          {view === "create" && <CreateView />}
          {view === "import" && <ImportView />}
          {view === "manage" && selected && <DetailView entry={selected} />}
        </div>
        <DeleteInstanceConfirm name={deleting?.name ?? null} onCancel={() => screen.cancelDelete()} onConfirm={() => void screen.confirmDelete()} />
      </div>
    </ScreenContext.Provider>
  );
}
