import { useEffect, useRef, useState } from "react";
import { useT } from "../../shell/launcher-context";
import { GROUP_COLORS, type GroupColor } from "../../state/instances-screen/groups";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { InstanceAvatar } from "../../widgets/InstanceAvatar";
import { Modal } from "../../widgets/Modal";
import { TextInput } from "../../widgets/TextInput";
import { useScreen } from "./screen-context";

export const GROUP_STYLES: Record<GroupColor, { border: string; tint: string; text: string; dot: string; ring: string }> = {
  purple: { border: "border-violet-400/30", tint: "bg-violet-500/10", text: "text-violet-200", dot: "bg-violet-400", ring: "ring-violet-400/60" },
  orange: { border: "border-orange-400/30", tint: "bg-orange-500/10", text: "text-orange-200", dot: "bg-orange-400", ring: "ring-orange-400/60" },
  red: { border: "border-red-400/30", tint: "bg-red-500/10", text: "text-red-200", dot: "bg-red-400", ring: "ring-red-400/60" },
  yellow: { border: "border-yellow-400/30", tint: "bg-yellow-500/10", text: "text-yellow-200", dot: "bg-yellow-400", ring: "ring-yellow-400/60" },
  green: { border: "border-emerald-400/30", tint: "bg-emerald-500/10", text: "text-emerald-200", dot: "bg-emerald-400", ring: "ring-emerald-400/60" },
};

export interface GroupDialogState {
  editingId: string | null;
  name: string;
  color: GroupColor;
  profileIds: string[];
}

export function GroupDialog({ initial, onClose }: { initial: GroupDialogState; onClose(): void }) {
  const t = useT();
  const { screen } = useScreen();
  const { list } = useStore(screen.state);
  const [draft, setDraft] = useState(initial);
  const [picker, setPicker] = useState(false);
  const pickerBox = useRef<HTMLDivElement>(null);
  // The list opens in the dialog's body and stays open until its button closes it, so a click
  // elsewhere moves nothing under the pointer; it is brought into sight when the body scrolls.
  useEffect(() => {
    if (picker) pickerBox.current?.scrollIntoView({ block: "nearest" });
  }, [picker]);
  const toggle = (id: string) => setDraft((d) => ({ ...d, profileIds: d.profileIds.includes(id) ? d.profileIds.filter((p) => p !== id) : [...d.profileIds, id] }));
  const save = () => screen.saveGroup(draft.editingId, draft) && onClose();
  return (
    <Modal
      open
      title={t(draft.editingId ? "modpacks.groups.editTitle" : "modpacks.groups.createTitle")}
      onClose={onClose}
      closeLabel={t("common.close")}
      footer={
        <>
          <Button onClick={onClose}>{t("modpacks.groups.cancel")}</Button>
          <Button variant="emerald" onClick={save} data-testid="group-save">
            {t(draft.editingId ? "modpacks.groups.save" : "modpacks.groups.create")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4 text-sm">
        <label className="flex flex-col gap-1">
          <span className="text-white/70">{t("modpacks.groups.nameLabel")}</span>
          <TextInput value={draft.name} placeholder={t("modpacks.groups.namePlaceholder")} onChange={(e) => setDraft({ ...draft, name: e.target.value })} data-testid="group-name" />
        </label>
        <div className="flex flex-col gap-1">
          <span className="text-white/70">{t("modpacks.groups.colorLabel")}</span>
          <div className="flex gap-2">
            {GROUP_COLORS.map((color) => (
              <button key={color} title={t(`modpacks.groups.color.${color}`)} aria-label={t(`modpacks.groups.color.${color}`)} aria-pressed={draft.color === color} onClick={() => setDraft({ ...draft, color })} className={`h-7 w-7 rounded-full ${GROUP_STYLES[color].dot} ${draft.color === color ? "ring-2 ring-white" : "opacity-70"}`} />
            ))}
          </div>
        </div>
        <div className="flex flex-col gap-1" ref={pickerBox}>
          <span className="text-white/70">{t("modpacks.groups.profilesLabel")}</span>
          <button className="glass-control px-3 py-2 text-left" onClick={() => setPicker(!picker)} data-testid="group-profiles">
            {draft.profileIds.length > 0 ? t("modpacks.groups.profilesSelected", { count: draft.profileIds.length }) : t("modpacks.groups.profilesPlaceholder")}
          </button>
          {picker && (
            <div className="glass-modal mt-1 max-h-56 overflow-y-auto p-1">
              {list.length === 0 && <div className="p-2 text-white/50">{t("modpacks.list.empty")}</div>}
              {list.map((e) => (
                <label key={e.id} className="flex cursor-pointer items-center gap-2 rounded-lg px-2 py-1.5 hover:bg-white/10">
                  <input type="checkbox" className="accent-checkbox" checked={draft.profileIds.includes(e.id)} onChange={() => toggle(e.id)} />
                  <InstanceAvatar id={e.id} name={e.name} sizeClass="h-6 w-6" initialClass="text-[10px]" />
                  <span className="truncate" title={e.name} data-tip-overflow>{e.name}</span>
                </label>
              ))}
            </div>
          )}
        </div>
      </div>
    </Modal>
  );
}
