import { useStore } from "../state/react";
import { Button } from "../widgets/Button";
import { Modal } from "../widgets/Modal";
import { useLauncher, useT } from "./launcher-context";

// Asked when the window is closed while an update downloads or installs: closing ends it.
export function UpdateCloseConfirm() {
  const launcher = useLauncher();
  const t = useT();
  const { closeAsked } = useStore(launcher.updates.state);
  const keep = () => launcher.updates.keepOpen();
  return (
    <Modal
      open={closeAsked}
      title={t("settings.updates.closing.title")}
      onClose={keep}
      footer={
        <>
          {/* An Enter pressed at once must not end the download: the focus starts on keeping it. */}
          <Button variant="primary" onClick={keep} data-autofocus data-testid="update-close-keep">
            {t("settings.updates.closing.keep")}
          </Button>
          <Button onClick={() => void launcher.updates.closeAnyway()} data-testid="update-close-anyway">
            {t("settings.updates.closing.close")}
          </Button>
        </>
      }
    >
      <p className="ui-body text-sm text-white/80" data-testid="update-close-confirm">
        {t("settings.updates.closing.text")}
      </p>
    </Modal>
  );
}
