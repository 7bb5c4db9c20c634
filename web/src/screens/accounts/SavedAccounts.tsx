import { useState } from "react";
import { Plus, Trash2 } from "lucide-react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { RemoveAccountConfirm } from "../../shell/RemoveAccountConfirm";
import { appearanceOf, authorised, displayName } from "../../state/accounts";
import { useStore } from "../../state/react";
import { AccountAvatar } from "../../widgets/AccountAvatar";
import { Button } from "../../widgets/Button";
import { KIND_LABEL, KindChip } from "./kind";

// The accounts the launcher keeps: switch by a click, add, remove after asking.
export function SavedAccounts() {
  const launcher = useLauncher();
  const t = useT();
  const s = useStore(launcher.accounts.state);
  const [confirm, setConfirm] = useState<string | null>(null);
  const add = (label: string) => (
    <Button size="sm" loading={s.adding} onClick={() => void launcher.accounts.add()} data-testid="add-account">
      <Plus className="h-3.5 w-3.5" />
      {label}
    </Button>
  );
  return (
    <div className="glass-panel flex min-h-0 flex-1 flex-col gap-3 p-4" data-testid="saved-accounts">
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <div className="ui-title">{t("app.accounts.savedListTitle")}</div>
          <div className="ui-subtitle">{t("app.accounts.savedListHintShort")}</div>
        </div>
        {s.list.length > 0 && add(t("app.accounts.addAccount"))}
      </div>
      {s.list.length === 0 ? (
        <div className="glass-inset flex flex-col items-center gap-3 p-6 text-center" data-testid="accounts-empty">
          <span className="ui-subtitle">{t("app.accounts.emptyList")}</span>
          {add(t("app.accounts.addAccount"))}
        </div>
      ) : (
        <div className="-mx-1 flex min-h-0 flex-col gap-1 overflow-y-auto px-1">
          {s.list.map((a) => (
            <div
              key={a.id}
              role="button"
              tabIndex={0}
              onClick={() => !a.is_active && void launcher.accounts.switchTo(a.id)}
              onKeyDown={(e) => e.key === "Enter" && !a.is_active && void launcher.accounts.switchTo(a.id)}
              className={`group flex items-center gap-3 rounded-2xl px-3 py-2 transition-colors ${a.is_active ? "bg-white/10 ring-1 ring-white/15" : "cursor-pointer hover:bg-white/5"}`}
              data-testid="account-row"
              data-active={a.is_active}
            >
              {a.is_active ? (
                <AccountAvatar username={displayName(s.identity) || a.label} profile={appearanceOf(s.identity)} kind={a.kind} size={36} />
              ) : (
                <AccountAvatar username={a.label} kind={a.kind} size={36} />
              )}
              <span className="min-w-0 flex-1 truncate text-sm font-semibold" title={a.label} data-tip-overflow>{a.label}</span>
              <KindChip kind={a.kind} label={t(KIND_LABEL[a.kind] ?? KIND_LABEL.offline)} />
              {a.is_active && <span className="rounded-full bg-emerald-500/20 px-2 py-0.5 text-[11px] font-semibold text-emerald-200">{t("app.accounts.activeBadge")}</span>}
              <button
                className="rounded-lg p-1.5 text-white/40 hover:bg-red-500/20 hover:text-red-200"
                title={t("app.accounts.removeTitle")}
                aria-label={t("app.accounts.removeTitle")}
                onClick={(e) => {
                  e.stopPropagation();
                  setConfirm(a.id);
                }}
                data-testid="remove-account"
              >
                <Trash2 className="h-4 w-4" />
              </button>
            </div>
          ))}
        </div>
      )}
      {!authorised(s.identity) && <div className="ui-meta">{t("app.accounts.hint")}</div>}
      <RemoveAccountConfirm accountId={confirm} onClose={() => setConfirm(null)} />
    </div>
  );
}
