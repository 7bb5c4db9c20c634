// User themes: the choice of the active one, and import, creation, editing and deletion.
import { useEffect, useState } from "react";
import { errorText } from "../../../bridge/core";
import { confirm, open } from "../../../bridge/dialog";
import type { ThemeInfo } from "../../../bridge/records";
import { useLauncher, useT } from "../../../shell/launcher-context";
import type { SettingsPatch } from "../../../state/settings-record";
import { Button } from "../../../widgets/Button";
import { Modal } from "../../../widgets/Modal";
import { TextInput } from "../../../widgets/TextInput";


export function ThemesBlock({ themeId, save, active }: { themeId: string | null; save(patch: SettingsPatch): void; active: boolean }) {
  const launcher = useLauncher();
  const t = useT();
  const call = launcher.deps.call;
  const [themes, setThemes] = useState<ThemeInfo[]>([]);
  const [loading, setLoading] = useState(false);
  const [naming, setNaming] = useState<string | null>(null);
  const notify = (kind: "success" | "error", message: string) => launcher.notifications.show(kind, message);
  const reload = async () => {
    setLoading(true);
    try {
      setThemes(await call("list_themes"));
    } catch (error) {
      launcher.deps.log("Не удалось загрузить темы:", error);
    } finally {
      setLoading(false);
    }
  };
  useEffect(() => {
    if (active) void reload();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
  const chosen = themes.find((th) => th.id === themeId) ?? null;
  const about = (th: ThemeInfo) => th.description || t("settings.launcher.customThemes.byAuthor", { author: th.author });

  const importZip = async () => {
    try {
      const path = await open({ multiple: false, filters: [{ name: t("settings.launcher.customThemes.zipFilterName"), extensions: ["zip"] }] });
      if (typeof path !== "string" || !path) return;
      const theme = await call("import_theme_zip", { sourcePath: path });
      await reload();
      save({ custom_theme_id: theme.id });
      notify("success", t("settings.launcher.customThemes.imported", { name: theme.name }));
    } catch (error) {
      notify("error", t("settings.launcher.customThemes.importFailed", { msg: errorText(error) }));
    }
  };
  const create = async (name: string) => {
    setNaming(null);
    if (!name.trim()) return;
    try {
      const theme = await call("create_empty_theme", { name: name.trim() });
      await reload();
      save({ custom_theme_id: theme.id });
      notify("success", t("settings.launcher.customThemes.created", { name: theme.name }));
    } catch (error) {
      notify("error", t("settings.launcher.customThemes.createFailed", { msg: errorText(error) }));
    }
  };
  const remove = async (theme: ThemeInfo) => {
    try {
      if (!(await confirm(t("settings.launcher.customThemes.deleteConfirm", { name: theme.name || theme.id })))) return;
      await call("delete_theme", { themeId: theme.id });
      await reload();
      save({ custom_theme_id: null });
      notify("success", t("settings.launcher.customThemes.deleted", { name: theme.name || theme.id }));
    } catch (error) {
      notify("error", t("settings.launcher.customThemes.deleteFailed", { msg: errorText(error) }));
    }
  };
  const openFolder = () => call("open_themes_folder").catch(() => notify("error", t("settings.launcher.customThemes.openFolderFailed")));
  const editCss = (id: string) => call("open_theme_css_file", { themeId: id }).catch(() => notify("error", t("settings.launcher.customThemes.editCssFailed")));

  return (
    <div className="flex flex-col gap-2" data-testid="launcher.customThemes">
      <span className="text-sm text-white/85">{t("settings.launcher.customThemes.label")}</span>
      <div className="flex flex-wrap gap-2">
        <Button size="sm" pill variant={themeId ? "secondary" : "primary"} onClick={() => save({ custom_theme_id: null })}>
          {t("settings.launcher.customThemes.default")}
        </Button>
        {themes.map((th) => (
          <Button key={th.id} size="sm" pill variant={th.id === themeId ? "primary" : "secondary"} title={about(th)} onClick={() => save({ custom_theme_id: th.id })} data-testid="theme-option">
            {th.name || th.id}
          </Button>
        ))}
        {loading && themes.length === 0 && <span className="self-center text-xs text-white/50">{t("settings.launcher.customThemes.loading")}</span>}
      </div>
      {chosen && (
        <div className="text-xs text-white/55">
          {about(chosen)}
          {chosen.version ? ` · v${chosen.version}` : ""}
        </div>
      )}
      <div className="flex flex-wrap gap-2">
        <Button size="sm" onClick={() => void importZip()}>
          {t("settings.launcher.customThemes.importZip")}
        </Button>
        <Button size="sm" onClick={() => setNaming("")}>
          {t("settings.launcher.customThemes.create")}
        </Button>
        <Button size="sm" onClick={() => void openFolder()}>
          {t("settings.launcher.customThemes.openFolder")}
        </Button>
        {chosen && (
          <>
            <Button size="sm" onClick={() => void editCss(chosen.id)}>
              {t("settings.launcher.customThemes.editCss")}
            </Button>
            <Button size="sm" variant="danger" onClick={() => void remove(chosen)}>
              {t("settings.launcher.customThemes.delete")}
            </Button>
          </>
        )}
      </div>
      <div className="ui-caption text-xs text-white/45">{t("settings.launcher.customThemes.hint")}</div>
      <Modal
        open={naming !== null}
        title={t("settings.launcher.customThemes.create")}
        onClose={() => setNaming(null)}
        closeLabel={t("common.close")}
        footer={
          <>
            <Button variant="ghost" onClick={() => setNaming(null)}>
              {t("common.cancel")}
            </Button>
            <Button variant="primary" disabled={!naming?.trim()} onClick={() => void create(naming ?? "")}>
              {t("settings.launcher.customThemes.create")}
            </Button>
          </>
        }
      >
        <label className="flex flex-col gap-1">
          <span className="text-sm text-white/70">{t("settings.launcher.customThemes.createPrompt")}</span>
          <TextInput autoFocus value={naming ?? ""} onChange={(e) => setNaming(e.target.value)} onKeyDown={(e) => e.key === "Enter" && void create(naming ?? "")} />
        </label>
      </Modal>
    </div>
  );
}
