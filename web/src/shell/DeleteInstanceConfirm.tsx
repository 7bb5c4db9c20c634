import { Button } from "../widgets/Button";
import { Modal } from "../widgets/Modal";
import { useT } from "./launcher-context";

// Asks before an instance is deleted, wherever the deletion starts (list, detail, sidebar pins).
export function DeleteInstanceConfirm({ name, onCancel, onConfirm }: { name: string | null; onCancel(): void; onConfirm(): void }) {
  const t = useT();
  return (
    <Modal
      open={name !== null}
      title={t("modpacks.deleteConfirm.title")}
      onClose={onCancel}
      closeLabel={t("common.close")}
      footer={
        <>
          {/* An Enter pressed at once must not delete: the focus starts on the harmless choice. */}
          <Button onClick={onCancel} data-autofocus data-testid="cancel-delete">
            {t("common.cancel")}
          </Button>
          <Button variant="danger" onClick={onConfirm} data-testid="confirm-delete">
            {t("common.delete")}
          </Button>
        </>
      }
    >
      <p className="text-sm text-white/80" data-testid="delete-prompt">
        {t("modpacks.deleteConfirm.prompt", { name: name ?? "" })}
      </p>
    </Modal>
  );
}
