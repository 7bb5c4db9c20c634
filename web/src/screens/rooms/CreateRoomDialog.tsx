// The creation dialog: name, loader and version, visibility and, for a private room, a password.
import { useState } from "react";
import { useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { Dropdown, DropdownOption } from "../../widgets/Dropdown";
import { Modal } from "../../widgets/Modal";
import { TextInput } from "../../widgets/TextInput";
import { useRooms } from "./rooms-context";
import { VersionFields } from "./VersionFields";

const VISIBILITIES = ["public", "private"] as const;

export function CreateRoomDialog() {
  const t = useT();
  const store = useRooms();
  const form = useStore(store.createForm);
  const { busy } = useStore(store.state);
  const [visibilityOpen, setVisibilityOpen] = useState(false);
  const creating = busy.includes("create");
  return (
    <Modal
      open={form.open}
      title={t("rooms.createModalTitle")}
      subtitle={t("rooms.createModalSubtitle")}
      onClose={() => store.closeCreate()}
      closeDisabled={creating}
      closeLabel={t("common.close")}
      widthClass="w-[min(96vw,30rem)]"
      footer={
        <Button variant="primary" loading={creating} loadingLabel={t("rooms.creating")} onClick={() => void store.create()} data-testid="room-create-submit">
          {t("rooms.createModalSubmit")}
        </Button>
      }
    >
      <div className="flex flex-col gap-3" data-testid="room-create-dialog">
        <label className="flex flex-col gap-1">
          <span className="ui-caption">{t("rooms.roomNameLabel")}</span>
          <TextInput value={form.name} placeholder={t("rooms.roomNamePlaceholder")} onChange={(e) => store.createForm.update({ name: e.target.value })} data-testid="room-create-name" />
        </label>
        <VersionFields choice={store.createVersions} testId="room-create" />
        <label className="flex flex-col gap-1">
          <span className="ui-caption">{t("rooms.visibilityLabel")}</span>
          <Dropdown label={t(`rooms.visibility.${form.visibility}`)} open={visibilityOpen} setOpen={setVisibilityOpen} testId="room-create-visibility">
            {VISIBILITIES.map((v) => (
              <DropdownOption key={v} selected={v === form.visibility} onClick={() => store.setVisibility(v)} testId={`room-create-visibility-${v}`}>
                {t(`rooms.visibility.${v}`)}
              </DropdownOption>
            ))}
          </Dropdown>
        </label>
        <p className="text-xs text-white/55">{t(form.visibility === "private" ? "rooms.privateHint" : "rooms.publicHint")}</p>
        {form.visibility === "private" && (
          <label className="flex flex-col gap-1">
            <span className="ui-caption">{t("rooms.passwordLabel")}</span>
            <TextInput type="password" value={form.password} placeholder={t("rooms.passwordPlaceholder")} onChange={(e) => store.createForm.update({ password: e.target.value })} data-testid="room-create-password" />
          </label>
        )}
      </div>
    </Modal>
  );
}
