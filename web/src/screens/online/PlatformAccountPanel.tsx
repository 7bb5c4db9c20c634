// The platform account panel of the accounts screen's dialog: sign-in and registration while
// signed out, the account's management while signed in.
import { useEffect, useRef, useState } from "react";
import { useLauncher, useT } from "../../shell/launcher-context";
import type { NotificationKind } from "../../state/notifications";
import { PlatformPanelStore, type ActiveAccount } from "../../state/online/platform-panel";
import { useStore } from "../../state/react";
import { PlatformSignedIn } from "./PlatformSignedIn";
import { PlatformSignIn } from "./PlatformSignIn";

export interface PlatformAccountPanelProps {
  showNotification(kind: NotificationKind, message: string): void;
  account: ActiveAccount;
  signInMicrosoft(): void;
  signInEly(): void;
  // A game sign-in is under way: the identity links, which may start one, wait for it.
  signInBusy?: boolean;
}

export function PlatformAccountPanel({ showNotification, account, signInMicrosoft, signInEly, signInBusy = false }: PlatformAccountPanelProps) {
  const launcher = useLauncher();
  const t = useT();
  const consent = useRef<HTMLInputElement>(null);
  // Handlers read the latest props through a reference.
  const latest = useRef({ account, signInMicrosoft, signInEly, showNotification });
  latest.current = { account, signInMicrosoft, signInEly, showNotification };
  const [store] = useState(
    () =>
      new PlatformPanelStore(launcher.online, launcher.deps, {
        notify: (kind, message) => latest.current.showNotification(kind, message),
        t: (key, values) => launcher.t(key, values),
        account: () => latest.current.account,
        signInMicrosoft: () => latest.current.signInMicrosoft(),
        signInEly: () => latest.current.signInEly(),
        showConsent: () => {
          consent.current?.scrollIntoView({ block: "center", behavior: "smooth" });
          consent.current?.focus();
        },
      }),
  );
  useEffect(() => store.mount(), [store]);
  const s = useStore(store.state);
  return (
    <div data-tour-id="tour-platform-register" data-testid="platform-panel">
      {!s.loaded ? <div className="py-8 text-center text-sm text-white/50">{t("common.loading")}</div> : s.token ? <PlatformSignedIn store={store} account={account} signInBusy={signInBusy} /> : <PlatformSignIn store={store} consentRef={consent} />}
    </div>
  );
}
