import { useLauncher, useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { Modal } from "../../widgets/Modal";

// Asks before the selected instance's folder is played with another version than its own,
// wherever the play action came from (the play screen, the title bar's pill, the instances
// screen).
export function OtherVersionConfirm() {
  const launcher = useLauncher();
  const t = useT();
  const ask = useStore(launcher.play).otherVersionAsk;
  const cancel = () => launcher.game.answerOtherVersion(false);
  return (
    <Modal
      open={ask !== null}
      title={t("play.otherVersion.title")}
      onClose={cancel}
      closeLabel={t("common.close")}
      footer={
        <>
          <Button variant="ghost" onClick={cancel} data-testid="other-version-cancel">
            {t("common.cancel")}
          </Button>
          <Button
            onClick={() => {
              cancel();
              launcher.catalogue.followInstance();
            }}
            data-testid="other-version-pick"
          >
            {t("play.otherVersion.pick", { instanceVersion: ask?.instanceVersion ?? "" })}
          </Button>
          <Button variant="primary" onClick={() => launcher.game.answerOtherVersion(true)} data-testid="other-version-launch">
            {t("play.otherVersion.launch", { version: ask?.version ?? "" })}
          </Button>
        </>
      }
    >
      <p className="ui-body text-white/80" data-testid="other-version-prompt">
        {t("play.otherVersion.prompt", { name: ask?.name ?? "", instanceVersion: ask?.instanceVersion ?? "", version: ask?.version ?? "" })}
      </p>
    </Modal>
  );
}
