import { useEffect, useRef, useState } from "react";
import { ChevronDown, Plus, Trash2 } from "lucide-react";
import { activeKind, activeLabel, appearanceOf, displayName } from "../state/accounts";
import { useStore } from "../state/react";
import { AccountAvatar } from "../widgets/AccountAvatar";
import { ElyMark, MicrosoftMark } from "../widgets/BrandMarks";
import { modalOpen } from "../widgets/modal-focus";
import { useLauncher, useT } from "./launcher-context";
import { RemoveAccountConfirm } from "./RemoveAccountConfirm";

const KIND_KEY: Record<string, string> = {
  microsoft: "app.accounts.kindMicrosoft",
  ely: "app.accounts.kindEly",
  offline: "app.accounts.kindOffline",
};

export function AccountSwitcher() {
  const launcher = useLauncher();
  const t = useT();
  const accounts = useStore(launcher.accounts.state);
  const open = useStore(launcher.shell).accountMenuOpen;
  const [confirm, setConfirm] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  // A press outside or Escape closes it, as they close the notification panel; Escape in the
  // removal's confirmation closes only that dialog.
  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node)) launcher.shell.update({ accountMenuOpen: false });
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented || modalOpen()) return;
      if (box.current?.contains(document.activeElement)) button.current?.focus({ preventScroll: true });
      launcher.shell.update({ accountMenuOpen: false });
    };
    window.addEventListener("pointerdown", onDown);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onDown);
      window.removeEventListener("keydown", onKey);
    };
  }, [open, launcher]);
  const close = () => launcher.shell.update({ accountMenuOpen: false });
  const kind = activeKind(accounts);
  const label = activeLabel(accounts);
  const appearance = appearanceOf(accounts.identity);
  const shown = displayName(accounts.identity);
  return (
    <div className="relative" ref={box} data-no-drag data-tour-id="tour-account-switcher">
      <button
        ref={button}
        aria-expanded={open}
        className="glass-chip flex h-7 items-center gap-2 py-0 pl-1 pr-2 text-xs font-semibold"
        title={t("app.accounts.switcherTitle")}
        data-testid="account-switcher"
        onClick={() => {
          void launcher.accounts.reloadList();
          launcher.notifications.setCentreOpen(false);
          launcher.shell.update({ accountMenuOpen: !open });
        }}
      >
        <AccountAvatar username={shown || label} profile={appearance} kind={kind} size={24} />
        <span className="max-w-40 truncate" title={label} data-tip-overflow>{label}</span>
        {kind === "ely" && <ElyMark className="opacity-50" />}
        {kind === "microsoft" && <MicrosoftMark size={12} className="opacity-50" />}
        <ChevronDown className="h-3.5 w-3.5 text-white/60" />
      </button>
      {open && (
        <div className="glass-popover absolute right-0 top-9 z-50 w-72 p-2" data-testid="account-menu">
          <div className="ui-section px-2 pb-1.5 pt-1">{t("app.accounts.switcherHeading")}</div>
          <div className="flex flex-col gap-0.5">
            {accounts.list.length === 0 && <div className="ui-meta px-2 py-2">{t("app.accounts.emptyList")}</div>}
            {accounts.list.map((a) => (
              <div key={a.id} className={`group flex items-center gap-2 rounded-xl px-2 py-1.5 ${a.is_active ? "bg-white/10" : "hover:bg-white/5"}`}>
                <button className="flex min-w-0 flex-1 items-center gap-2 text-left" onClick={() => !a.is_active && launcher.accounts.switchTo(a.id).then((ok) => ok && close())}>
                  {a.is_active ? <AccountAvatar username={shown || a.label} profile={appearance} kind={a.kind} size={24} /> : <AccountAvatar username={a.label} kind={a.kind} size={24} />}
                  <span className="min-w-0">
                    <span className="block truncate text-sm font-semibold" title={a.label} data-tip-overflow>{a.label}</span>
                    <span className="block text-[11px] text-white/50">
                      {t(KIND_KEY[a.kind] ?? KIND_KEY.offline)}
                      {a.is_active && ` · ${t("app.accounts.activeBadge")}`}
                    </span>
                  </span>
                </button>
                <button className="rounded-lg p-1 text-white/40 hover:bg-red-500/20 hover:text-red-200" title={t("app.accounts.removeTitle")} aria-label={t("app.accounts.removeTitle")} onClick={() => setConfirm(a.id)}>
                  <Trash2 className="h-3.5 w-3.5" />
                </button>
              </div>
            ))}
          </div>
          <div className="mt-1.5 flex flex-col gap-0.5 border-t border-white/10 pt-1.5">
            <button className="flex items-center gap-2 rounded-xl px-2 py-1.5 text-sm hover:bg-white/5" onClick={() => launcher.accounts.add().then((ok) => ok && close())}>
              <Plus className="h-4 w-4 text-white/60" />
              {t("app.accounts.addAccount")}
            </button>
            <button
              className="rounded-xl px-2 py-1.5 text-left text-sm text-white/70 hover:bg-white/5"
              onClick={() => {
                close();
                launcher.setTab("accounts");
              }}
            >
              {t("app.accounts.manageAll")}
            </button>
          </div>
        </div>
      )}
      <RemoveAccountConfirm accountId={confirm} onClose={() => setConfirm(null)} removed={close} />
    </div>
  );
}
