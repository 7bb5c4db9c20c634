import { Button } from "../widgets/Button";
import { Modal } from "../widgets/Modal";
import { useLauncher, useT } from "./launcher-context";

// Asks before an account leaves the launcher; `removed` runs after a successful removal.
export function RemoveAccountConfirm({ accountId, onClose, removed }: { accountId: string | null; onClose(): void; removed?: () => void }) {
  const launcher = useLauncher();
  const t = useT();
  return (
    <Modal
      open={accountId !== null}
      title={t("app.accounts.removeTitle")}
      onClose={onClose}
      closeLabel={t("common.close")}
      footer={
        <>
          {/* An Enter pressed at once must not remove: the focus starts on the harmless choice. */}
          <Button variant="ghost" onClick={onClose} data-autofocus>
            {t("common.cancel")}
          </Button>
          <Button
            variant="danger"
            data-testid="remove-account-confirm"
            onClick={() => {
              const id = accountId;
              onClose();
              if (id) void launcher.accounts.remove(id).then((ok) => ok && removed?.());
            }}
          >
            {t("common.delete")}
          </Button>
        </>
      }
    >
      <p className="ui-body text-white/80">{t("app.accounts.removeConfirm")}</p>
    </Modal>
  );
}
