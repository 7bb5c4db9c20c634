// The Java settings panel: a local copy of the Java settings, written only on save, with the
// runtime list and its checks.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../../../bridge/core";
import { open } from "../../../bridge/dialog";
import type { JavaArgsValidationResult, JavaRuntimeInfo, JavaSettings } from "../../../bridge/records";
import { useLauncher, useT } from "../../../shell/launcher-context";
import {
  DEFAULT_JAVA_SETTINGS,
  fieldValue,
  formatMemoryMb,
  hasErrors,
  initialMajors,
  mojangMajors,
  parseMemoryMb,
  PLACEHOLDERS,
  PRESETS,
  runtimeLabel,
  runtimeMajor,
  validateJavaSettings,
  type JavaValidation,
} from "../../../state/java-settings";
import { Button } from "../../../widgets/Button";
import { TextInput } from "../../../widgets/TextInput";
import { RuntimeDialog, type RuntimeMode } from "./RuntimeDialog";
import { RuntimePicker } from "./RuntimePicker";

export interface JavaSettingsPanelProps {
  language: string;
  systemMemoryGb: number;
  profileId?: string;
  // Inside a dialog the settings scroll in a box of their own; on the settings screen, whose
  // page scrolls already, they do not, and the buttons stay at the bottom of the page's view.
  scrollBox?: boolean;
}

// The Java binary on Linux has no extension, so the picker also offers every file.
const JAVA_EXTENSIONS = ["exe", "bat", "cmd", "sh", "bin", "jar"];

// `tooltip` over the whole switch; `hint` also written under its label.
function Switch({ label, tooltip, hint, value, onChange, testId }: { label: string; tooltip: string; hint?: string; value: boolean; onChange(v: boolean): void; testId: string }) {
  return (
    <label className="flex cursor-pointer items-start gap-3" title={tooltip}>
      <input type="checkbox" className="accent-checkbox mt-0.5" checked={value} onChange={(e) => onChange(e.target.checked)} data-testid={testId} />
      <span className="flex flex-col">
        <span className="text-sm text-white/85">{label}</span>
        {hint && <span className="ui-caption text-xs text-white/45">{hint}</span>}
      </span>
    </label>
  );
}

export function JavaSettingsPanel({ language, systemMemoryGb, profileId, scrollBox = false }: JavaSettingsPanelProps) {
  const launcher = useLauncher();
  const t = useT();
  const call = launcher.deps.call;
  const notify = (kind: "success" | "error" | "warning" | "info", key: string, values?: Record<string, string | number>) =>
    launcher.notifications.show(kind, t(key, values));
  const [edited, setEdited] = useState<JavaSettings | null>(null);
  const [saved, setSaved] = useState<JavaSettings | null>(null);
  const [runtimes, setRuntimes] = useState<JavaRuntimeInfo[]>([]);
  const [loading, setLoading] = useState(true);
  const [listLoading, setListLoading] = useState(true);
  const [busy, setBusy] = useState<"saving" | "detecting" | "checking" | "verifying" | "reinstalling" | null>(null);
  const [errors, setErrors] = useState<JavaValidation>({});
  const [result, setResult] = useState<JavaArgsValidationResult | null>(null);
  const [dialog, setDialog] = useState<{ mode: RuntimeMode; chosen: number[]; installed: number[] } | null>(null);
  const runtimesRef = useRef(runtimes);
  runtimesRef.current = runtimes;

  useEffect(() => {
    let live = true;
    setLoading(true);
    setListLoading(true);
    setEdited(null);
    setSaved(null);
    const record = profileId ? call("get_profile_java_settings", { id: profileId }) : call("get_java_settings");
    const list = call("list_installed_java_runtimes").catch(() => [] as JavaRuntimeInfo[]);
    void Promise.allSettled([record, list]).then(([r, l]) => {
      if (!live) return;
      if (r.status === "fulfilled") {
        setEdited(r.value);
        setSaved(r.value);
      } else notify("error", "javaSettings.toast.loadFailedUsingDefaults");
      if (l.status === "fulfilled") setRuntimes(l.value);
      setLoading(false);
      setListLoading(false);
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [language, profileId]);

  const current = edited ?? DEFAULT_JAVA_SETTINGS;
  const edit = useCallback((patch: Partial<JavaSettings>) => setEdited((e) => ({ ...(e ?? DEFAULT_JAVA_SETTINGS), ...patch })), []);

  if (loading) return <div className="ui-body py-6 text-sm text-white/60" data-testid="java-loading">{t("javaSettings.loading")}</div>;

  const path = (current.java_path ?? "").trim();
  const actionsDisabled = busy === "verifying" || busy === "reinstalling" || busy === "detecting" || listLoading;

  const detect = async () => {
    setBusy("detecting");
    try {
      const found = await call("detect_java_runtimes");
      setRuntimes(found);
      if (found.length === 0) notify("warning", "javaSettings.toast.noSuitableRuntimes");
      else {
        edit({ java_path: found[0].path });
        notify("success", "javaSettings.toast.detected", { version: runtimeLabel(found[0]) });
      }
    } catch {
      notify("error", "javaSettings.toast.detectFailed");
    } finally {
      setBusy(null);
    }
  };

  const browse = async () => {
    try {
      const chosen = await open({
        multiple: false,
        directory: false,
        filters: [
          { name: t("javaSettings.dialog.javaFilterName"), extensions: JAVA_EXTENSIONS },
          { name: t("javaSettings.dialog.allFilesName"), extensions: ["*"] },
        ],
      });
      if (typeof chosen === "string" && chosen.trim()) edit({ java_path: chosen });
    } catch {
      notify("error", "javaSettings.toast.chooseJavaFailed");
    }
  };

  const openDialog = async (mode: RuntimeMode) => {
    let known = mojangMajors(runtimesRef.current);
    try {
      const fresh = await call("list_installed_java_runtimes");
      known = fresh.map(runtimeMajor).filter((m): m is number => m !== null);
      const paths = new Set(fresh.map((r) => r.path));
      setRuntimes([...fresh, ...runtimesRef.current.filter((r) => r.source !== "Mojang runtime" && !paths.has(r.path))]);
    } catch (error) {
      launcher.deps.log("Не удалось получить список Java:", error);
    }
    setDialog({ mode, chosen: initialMajors(known), installed: known });
  };

  const confirmDialog = async () => {
    if (!dialog) return;
    if (dialog.chosen.length === 0) {
      notify("warning", "javaSettings.manageDialog.noneSelected");
      return;
    }
    const { mode, chosen: majors } = dialog;
    setDialog(null);
    if (mode === "verify") {
      setBusy("verifying");
      try {
        const r = await call("verify_java_runtimes", { majors });
        if (r.runtimes_checked === 0) notify("warning", "javaSettings.toast.verifyEmpty");
        else if (r.is_ok) notify("success", "javaSettings.toast.verifyOk", { checked: r.checked_files, runtimes: r.runtimes_checked });
        else notify("warning", "javaSettings.toast.verifyProblems", { missing: r.missing_files, corrupted: r.corrupted_files, checked: r.checked_files });
      } catch {
        notify("error", "javaSettings.toast.verifyFailed");
      } finally {
        setBusy(null);
      }
      return;
    }
    setBusy("reinstalling");
    try {
      const list = await call("reinstall_java_runtimes", { majors });
      setRuntimes(list);
      notify("success", "javaSettings.toast.reinstallOk", { count: list.length });
    } catch {
      notify("error", "javaSettings.toast.reinstallFailed");
      call("list_installed_java_runtimes")
        .then(setRuntimes)
        .catch((error) => launcher.deps.log("Не удалось получить список Java:", error));
    } finally {
      setBusy(null);
    }
  };

  const check = async () => {
    if (!edited && !saved) return;
    setBusy("checking");
    try {
      const r = await call("validate_java_args", { javaPath: current.java_path ?? null, args: current.jvm_args ?? "" });
      setResult(r);
      if (r.errors.length > 0) notify("error", "javaSettings.toast.validateErrors");
      else if (r.ok) notify("success", "javaSettings.toast.validateOk");
      else if (r.warnings.length > 0) notify("warning", "javaSettings.toast.validateWarnings");
    } catch {
      notify("error", "javaSettings.toast.validateFailed");
    } finally {
      setBusy(null);
    }
  };

  const save = async () => {
    const v = validateJavaSettings(current, systemMemoryGb);
    setErrors(v);
    if (hasErrors(v) || !edited) return;
    setBusy("saving");
    try {
      if (profileId) await call("set_profile_java_settings", { id: profileId, settings: edited });
      else await call("set_java_settings", { settings: edited });
      setSaved(edited);
      notify("success", "javaSettings.toast.saved");
    } catch (error) {
      const msg = errorText(error).trim();
      launcher.notifications.show("error", msg ? `${t("javaSettings.toast.saveFailed")} ${msg}` : t("javaSettings.toast.saveFailed"));
    } finally {
      setBusy(null);
    }
  };

  const restore = (record: JavaSettings | null) => {
    setEdited(record);
    setErrors({});
    setResult(null);
  };

  const xms = parseMemoryMb(current.xms);
  const xmx = parseMemoryMb(current.xmx);
  const section = "glass-inset flex flex-col gap-3 p-3";
  return (
    // In a dialog the settings scroll in a box of 240 to 520 px (45 % of the window between), the
    // buttons below it; on the settings screen the screen's one scroll bar carries them, and the
    // buttons hold to the bottom of its view. Either way they are in view whatever is scrolled.
    <div className="flex flex-col gap-4" data-testid="java-settings">
      <div className={`flex flex-col gap-4 ${scrollBox ? "max-h-[clamp(240px,45vh,520px)] overflow-y-auto pr-1" : ""}`} data-testid="java-settings-scroll">
        <p className="ui-body text-sm text-white/70">{t("javaSettings.description")}</p>
        {profileId && <p className="text-sm text-amber-200/90">{t("javaSettings.runtime.profileHint")}</p>}

        <div className={section}>
          <div>
            <div className="text-sm font-semibold text-white">{t("javaSettings.runtime.title")}</div>
            <div className="ui-caption text-xs text-white/45">{t("javaSettings.runtime.hint")}</div>
          </div>
          <RuntimePicker path={path} runtimes={runtimes} onChange={(value) => edit({ java_path: value })} />
          <TextInput
            value={current.java_path ?? ""}
            placeholder={t("javaSettings.javaPath.placeholder")}
            aria-label={t("javaSettings.javaPath.label")}
            onChange={(e) => edit({ java_path: fieldValue(e.target.value, true) })}
            data-testid="java-path"
          />
          <div className="flex flex-wrap gap-2">
            <Button size="sm" disabled={actionsDisabled} onClick={() => void detect()}>
              {t("javaSettings.actions.detect")}
            </Button>
            <Button size="sm" disabled={actionsDisabled} onClick={() => void browse()} data-testid="java-browse">
              {t("javaSettings.actions.browse")}
            </Button>
            <Button size="sm" disabled={actionsDisabled} onClick={() => void openDialog("verify")} data-testid="java-verify">
              {busy === "verifying" ? t("javaSettings.actions.verifyChecking") : t("javaSettings.actions.verify")}
            </Button>
            <Button size="sm" disabled={actionsDisabled} onClick={() => void openDialog("reinstall")} data-testid="java-reinstall">
              {busy === "reinstalling" ? t("javaSettings.actions.reinstalling") : t("javaSettings.actions.reinstall")}
            </Button>
          </div>
          <div className="ui-caption text-xs text-white/45">{t("javaSettings.runtime.manageHint")}</div>
        </div>

        <Switch
          label={t("javaSettings.useCustomArgs.label")}
          tooltip={t("javaSettings.useCustomArgs.hint")}
          value={current.use_custom_jvm_args}
          onChange={(v) => edit({ use_custom_jvm_args: v })}
          testId="java-custom-args"
        />
        <Switch
          label={t("javaSettings.preferIpv6.label")}
          tooltip={t("javaSettings.preferIpv6.hint")}
          hint={t("javaSettings.preferIpv6.hint")}
          value={current.prefer_ipv6_network}
          onChange={(v) => edit({ prefer_ipv6_network: v })}
          testId="java-ipv6"
        />

        {current.use_custom_jvm_args && (
          <>
            <div className={section} data-testid="java-memory">
              <div>
                <div className="text-sm font-semibold text-white">{t("javaSettings.memory.title")}</div>
                <div className="ui-caption text-xs text-white/45">{t("javaSettings.memory.hint")}</div>
              </div>
              <div className="grid grid-cols-2 gap-3">
                {(["xms", "xmx"] as const).map((k) => (
                  <label key={k} className="flex flex-col gap-1">
                    <span className="ui-caption text-xs text-white/60">{k === "xms" ? "MIN (Xms)" : "MAX (Xmx)"}</span>
                    <TextInput
                      value={current[k] ?? ""}
                      placeholder={t(k === "xms" ? "javaSettings.memory.xmsPlaceholder" : "javaSettings.memory.xmxPlaceholder")}
                      onChange={(e) => edit({ [k]: fieldValue(e.target.value) })}
                      data-testid={`java-${k}`}
                    />
                    {errors[k] && <span className="text-xs text-red-300" data-testid={`java-${k}-error`}>{t(errors[k])}</span>}
                  </label>
                ))}
              </div>
              <div className="flex flex-wrap items-center gap-2 text-xs text-white/60">
                {t("javaSettings.memory.quickPresets")}
                {["1G", "2G", "4G", "8G"].map((v) => (
                  <Button key={v} size="sm" onClick={() => edit({ xms: v, xmx: v })}>
                    {v}
                  </Button>
                ))}
              </div>
              {typeof xms === "number" && typeof xmx === "number" && (
                <div className="text-xs text-white/60">{t("javaSettings.memory.currentPair", { xms: formatMemoryMb(xms), xmx: formatMemoryMb(xmx) })}</div>
              )}
              {errors.general && (
                <div className="text-xs text-amber-300" data-testid="java-general-error">
                  {t(errors.general.key, errors.general.values)}
                </div>
              )}
            </div>

            <div className={section}>
              <div>
                <div className="text-sm font-semibold text-white">{t("javaSettings.jvmArgs.title")}</div>
                <div className="ui-caption text-xs text-white/45">{t("javaSettings.jvmArgs.hint")}</div>
              </div>
              <textarea
                rows={7}
                className="glass-control w-full resize-y px-3 py-2 font-mono text-xs text-white outline-none placeholder:text-white/30"
                value={current.jvm_args ?? ""}
                placeholder={t("javaSettings.jvmArgs.placeholder")}
                onChange={(e) => edit({ jvm_args: fieldValue(e.target.value) })}
                data-testid="java-args"
              />
              <div className="flex flex-wrap items-center gap-1.5 text-xs text-white/60">
                {t("javaSettings.jvmArgs.placeholdersLabel")}
                {PLACEHOLDERS.map((p) => (
                  <span key={p} className="glass-chip px-2 py-0.5 font-mono text-[11px]">
                    {p}
                  </span>
                ))}
              </div>
              <div className="flex flex-wrap items-center gap-2 text-xs text-white/60">
                {t("javaSettings.jvmArgs.recommendedPresets")}
                {PRESETS.map((p) => (
                  <Button key={p.id} size="sm" variant={current.preset === p.id ? "primary" : "secondary"} onClick={() => edit({ xms: p.xms, xmx: p.xmx, jvm_args: p.args, preset: p.id })}>
                    {t(p.key)}
                  </Button>
                ))}
              </div>
            </div>

            <div className={section}>
              <div>
                <Button size="sm" loading={busy === "checking"} onClick={() => void check()} data-testid="java-validate">
                  {t("javaSettings.actions.validate")}
                </Button>
              </div>
              {result && (
                <div className="flex flex-col gap-2 text-xs" data-testid="java-validation">
                  {result.errors.length > 0 && (
                    <div className="text-red-300">
                      {t("javaSettings.validationOutput.errors")}
                      <ul className="ml-4 list-disc">{result.errors.map((e) => <li key={e}>{e}</li>)}</ul>
                    </div>
                  )}
                  {result.warnings.length > 0 && (
                    <div className="text-amber-300">
                      {t("javaSettings.validationOutput.warnings")}
                      <ul className="ml-4 list-disc">{result.warnings.map((w) => <li key={w}>{w}</li>)}</ul>
                    </div>
                  )}
                  {result.output && (
                    <details>
                      <summary className="cursor-pointer text-white/60">{t("javaSettings.validationOutput.showJavaVersion")}</summary>
                      <pre className="mt-1 whitespace-pre-wrap rounded-lg bg-black/40 p-2 font-mono text-white/70">{result.output}</pre>
                    </details>
                  )}
                </div>
              )}
            </div>
          </>
        )}
      </div>

      <div className={`flex flex-wrap gap-2 ${scrollBox ? "" : "sticky bottom-0 z-10 rounded-xl border border-white/10 bg-[#0c0e14] p-2 shadow-lg"}`} data-testid="java-actions">
        <Button variant="primary" loading={busy === "saving"} onClick={() => void save()} data-testid="java-save">
          {t("javaSettings.actions.save")}
        </Button>
        <Button onClick={() => restore(saved)}>{t("javaSettings.actions.cancel")}</Button>
        <Button variant="ghost" onClick={() => restore(DEFAULT_JAVA_SETTINGS)}>
          {t("javaSettings.actions.resetRecommended")}
        </Button>
      </div>
      {dialog && (
        <RuntimeDialog
          mode={dialog.mode}
          chosen={dialog.chosen}
          installed={dialog.installed}
          onChange={(chosen) => setDialog({ ...dialog, chosen })}
          onConfirm={() => void confirmDialog()}
          onClose={() => setDialog(null)}
        />
      )}
    </div>
  );
}
export default JavaSettingsPanel;
