import { useLauncher, useT } from "../../shell/launcher-context";
import { charsText } from "../../state/accounts-nickname";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { Modal } from "../../widgets/Modal";

// Offers to rename an offline account whose name the game refuses, in place of its launch, and
// says what the name may not hold.
export function RenameBeforeLaunch() {
  const launcher = useLauncher();
  const t = useT();
  const ask = useStore(launcher.play).renameAsk;
  const close = () => launcher.play.update({ renameAsk: null });
  const why = !ask ? "" : ask.problem.kind === "chars" ? t("app.accounts.nicknameBadChars", { chars: charsText(ask.problem.chars, t) }) : null;
  return (
    <Modal
      open={ask !== null}
      title={t("play.renameBeforeLaunch.title")}
      onClose={close}
      footer={
        <>
          <Button variant="ghost" onClick={close}>
            {t("common.cancel")}
          </Button>
          <Button
            variant="primary"
            data-autofocus
            onClick={() => {
              close();
              launcher.accounts.requestRename();
              launcher.tabs.switchTo("accounts");
            }}
            data-testid="rename-before-launch"
          >
            {t("play.renameBeforeLaunch.rename")}
          </Button>
        </>
      }
    >
      <div className="ui-body flex flex-col gap-2 text-white/80" data-testid="rename-before-launch-prompt">
        <p className="break-words">{t("play.renameBeforeLaunch.prompt", { name: ask?.name ?? "" })}</p>
        <p className="text-sm text-white/55">
          {why && <span className="block text-amber-300">{why}</span>}
          <span className={`block ${why ? "" : "text-amber-300"}`}>{t("app.accounts.nicknameRule")}</span>
        </p>
      </div>
    </Modal>
  );
}
