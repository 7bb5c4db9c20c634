// The rooms tab, kept mounted while other tabs show: a sign-in gate while signed out; signed in,
// the lists of rooms or the open room, and the creation dialog.
import { LogIn, Plus, RefreshCw } from "lucide-react";
import { useEffect, useState } from "react";
import { detectedPeerFactory } from "../../api/p2p/peer-support";
import { nativeMeta } from "../../bridge/internals";
import { useLauncher, useT } from "../../shell/launcher-context";
import { activeKind } from "../../state/accounts";
import { useStore } from "../../state/react";
import { RoomsStore } from "../../state/rooms/rooms-store";
import { Button } from "../../widgets/Button";
import { copyText } from "../../widgets/copy-text";
import { SignInPrompt } from "../../widgets/SignInPrompt";
import { LiveUpdatesNotice } from "../../widgets/social/LiveUpdatesNotice";
import { CreateRoomDialog } from "./CreateRoomDialog";
import { RoomLists } from "./RoomLists";
import { RoomView } from "./RoomView";
import { RoomsContext } from "./rooms-context";

export function RoomsScreen({ active }: { active: boolean }) {
  const launcher = useLauncher();
  const t = useT();
  const { language } = useStore(launcher.settings.state);
  const accountKind = activeKind(useStore(launcher.accounts.state));
  const [store] = useState(
    () =>
      new RoomsStore(
        launcher.online,
        launcher.deps,
        {
          notify: (kind, key, values, options) => launcher.notify(kind, key, values, options),
          notifyText: (kind, message, options) => launcher.notifications.show(kind, message, options),
          notifyFailure: (failure) => launcher.notifications.show("error", launcher.t(failure.key), { detail: failure.detail }),
          t: launcher.t,
          launchToServer: (address, options) => launcher.game.launchToServer(address, options),
          roomContext: (context) => launcher.online.roomContext.set(context),
          roomLaunchContext: (context) => launcher.online.roomLaunchContext.set(context),
          launchContext: (context) => launcher.online.launchContext.set(context),
          applyGameSettings: (loader, gameVersion) => launcher.catalogue.applyRoomGameSettings({ loader, gameVersion }),
          accountKind: () => activeKind(launcher.accounts.state.get()),
          gameRunning: () => launcher.play.get().status === "running",
          copy: copyText,
        },
        detectedPeerFactory(),
      ),
  );
  useEffect(() => {
    // Benchmarks read the tunnel's figures from an automated window.
    if (nativeMeta()?.automation) (window as unknown as { __QUARNEL_ROOMS__: unknown }).__QUARNEL_ROOMS__ = { stats: () => store.tunnel?.stats() ?? {} };
    return store.mount();
  }, [store]);
  useEffect(() => store.setActive(active), [store, active]);
  const s = useStore(store.state);
  // Hidden, it keeps its state and links but draws nothing.
  if (!active) return null;
  return (
    <RoomsContext.Provider value={store}>
      <div className="flex h-full min-h-0 flex-col gap-4 pb-1" data-testid="screen-rooms">
        <header className="flex items-end justify-between gap-4">
          <div className="min-w-0">
            <h1 className="ui-title">{t("app.sidebar.rooms")}</h1>
            <p className="ui-subtitle truncate">{t(s.auth === "signed-out" ? "rooms.subtitleSignedOut" : "rooms.subtitleSignedIn")}</p>
            {s.auth === "signed-in" && <LiveUpdatesNotice />}
          </div>
          {s.auth === "signed-in" && !s.selected && (
            <div className="flex gap-2">
              <Button size="sm" variant="primary" onClick={() => store.openCreate()} data-testid="rooms-create">
                <Plus className="h-3.5 w-3.5" />
                {t("rooms.create")}
              </Button>
              <Button size="sm" onClick={() => store.toggleJoin()} data-testid="rooms-join-toggle">
                <LogIn className="h-3.5 w-3.5" />
                {t("rooms.joinById")}
              </Button>
              <Button size="sm" loading={s.busy.includes("refresh")} onClick={() => void store.refresh()} data-testid="rooms-refresh">
                <RefreshCw className="h-3.5 w-3.5" />
                {t("rooms.refresh")}
              </Button>
            </div>
          )}
        </header>
        {s.auth === "signed-out" ? (
          <SignInPrompt title={t("rooms.authGateTitle")} description={t("rooms.authGateBody")} buttonLabel={t("common.goToAccounts")} onSignIn={() => launcher.setTab("accounts")} testId="rooms-gate" />
        ) : s.auth === "signed-in" ? (
          s.selected ? (
            <RoomView accountKind={accountKind} language={language} />
          ) : (
            <RoomLists />
          )
        ) : (
          <div className="flex flex-1 items-center justify-center text-white/50">{t("common.loading")}</div>
        )}
      </div>
      <CreateRoomDialog />
    </RoomsContext.Provider>
  );
}
