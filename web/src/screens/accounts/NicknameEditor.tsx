import { useEffect, useId, useRef, useState } from "react";
import { Pencil } from "lucide-react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { charsText, GAME_NAME_MAX, nameProblem } from "../../state/accounts-nickname";
import { useStore } from "../../state/react";

// The in-game nickname, edited in place while the account is not signed in to a service.
export function NicknameEditor({ shown, editable, onEditing }: { shown: string; editable: boolean; onEditing(previous: string | null): void }) {
  const launcher = useLauncher();
  const t = useT();
  const [editing, setEditing] = useState(false);
  const previous = useRef("");
  const ended = useRef(false);
  const nickname = launcher.accounts.nickname;
  const { editedNickname, renameRequested } = useStore(launcher.accounts.state);
  const ruleId = useId();
  const begin = () => {
    previous.current = launcher.accounts.state.get().identity.nickname.trim();
    ended.current = false;
    setEditing(true);
    onEditing(previous.current);
  };
  useEffect(() => {
    if (!renameRequested || !editable) return;
    launcher.accounts.state.update({ renameRequested: false });
    if (!editing) begin();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [renameRequested, editable]);
  const finish = (run: () => unknown) => {
    if (ended.current) return;
    ended.current = true;
    run();
    setEditing(false);
    onEditing(null);
  };
  if (editing) {
    // As the user types, the line under the field says what a name may hold, and which of the
    // typed characters it may not.
    const typed = editedNickname.trim();
    const problem = typed ? nameProblem(typed) : null;
    return (
      <span className="flex min-w-0 flex-col gap-0.5">
        <input
          autoFocus
          maxLength={GAME_NAME_MAX}
          aria-describedby={ruleId}
          aria-invalid={problem !== null}
          className="glass-control w-48 px-2 py-0.5 text-sm font-semibold text-white outline-none focus:border-white/25"
          value={editedNickname}
          placeholder={t("app.accounts.nicknamePlaceholder")}
          onChange={(e) => nickname.edit(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape") {
              e.preventDefault();
              e.stopPropagation();
              finish(() => nickname.cancel(previous.current));
            } else if (e.key === "Enter") finish(() => void nickname.commit(e.currentTarget.value, previous.current));
          }}
          onBlur={(e) => finish(() => void nickname.commit(e.currentTarget.value, previous.current))}
          data-testid="nickname-input"
        />
        <span id={ruleId} className="flex max-w-[18rem] flex-col text-[11px] leading-4" data-problem={problem?.kind ?? "none"}>
          <span className={problem?.kind === "length" ? "text-amber-300" : "text-white/45"} data-testid="nickname-rule">
            {t("app.accounts.nicknameRule")}
          </span>
          {problem?.kind === "chars" && (
            <span className="text-amber-300" data-testid="nickname-bad-chars">
              {t("app.accounts.nicknameBadChars", { chars: charsText(problem.chars, t) })}
            </span>
          )}
        </span>
      </span>
    );
  }
  return (
    <span className="flex min-w-0 items-center gap-1.5">
      <span className={`truncate text-sm font-semibold ${shown ? "text-white" : "text-white/40"}`} data-testid="nickname-shown">
        {shown || t("app.accounts.nicknamePlaceholder")}
      </span>
      {editable && (
        <button className="rounded-md p-1 text-white/50 hover:bg-white/10 hover:text-white" title={t("app.accounts.editNickname")} aria-label={t("app.accounts.editNickname")} onClick={begin} data-testid="nickname-edit">
          <Pencil className="h-3.5 w-3.5" />
        </button>
      )}
    </span>
  );
}
