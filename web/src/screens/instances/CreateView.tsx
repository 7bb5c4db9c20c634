import { useState } from "react";
import { ImageIcon } from "lucide-react";
import { useT } from "../../shell/launcher-context";
import { LOADER_NAMES, LOADERS, NAME_LIMIT } from "../../state/instances-screen/names";
import { IMAGE_FILTER } from "../../state/instances-screen/screen";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { TextInput } from "../../widgets/TextInput";
import { CutText } from "../../widgets/CutText";
import { Dropdown } from "../../widgets/Dropdown";
import { GameVersionOptions, LoaderVersionOptions } from "./VersionOptions";
import { useScreen } from "./screen-context";

const CHANNEL_STYLE: Record<string, string> = { stable: "bg-emerald-500/20 text-emerald-200", alpha: "bg-violet-500/20 text-violet-200" };

export function CreateView() {
  const t = useT();
  const { screen, create } = useScreen();
  const f = useStore(create.form);
  const [versionsOpen, setVersionsOpen] = useState(false);
  const [loaderOpen, setLoaderOpen] = useState(false);
  const channel = f.loaderVersions.find((v) => v.version === f.loaderVersion)?.channel;
  const pickIcon = async () => {
    const chosen = await screen.pick({ multiple: false, filters: [IMAGE_FILTER] }).catch(() => null);
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (path) create.setIcon(path);
  };
  return (
    <div className="glass-panel mx-auto flex max-w-2xl flex-col gap-4 rounded-3xl p-5" data-testid="create-view" data-no-drag>
      <div className="flex items-start gap-4">
        <div className="flex flex-col items-center gap-1">
          <button className="flex h-20 w-20 items-center justify-center overflow-hidden whitespace-pre-line rounded-2xl border border-dashed border-white/25 text-center text-xs text-white/60" onClick={() => void pickIcon()} data-testid="create-icon">
            {f.iconPreview ? (
              <img src={f.iconPreview} alt="" className="h-full w-full object-cover" data-testid="create-icon-preview" />
            ) : f.iconPath ? (
              <ImageIcon className="h-7 w-7 text-white/50" aria-label={f.iconPath} />
            ) : (
              t("modpacks.create.uploadIcon")
            )}
          </button>
          {f.iconPath && (
            <button className="text-xs text-red-300" onClick={() => create.setIcon(null)} data-testid="create-remove-icon">
              {t("modpacks.create.removeIcon")}
            </button>
          )}
        </div>
        <label className="flex flex-1 flex-col gap-1 text-sm">
          <span className="text-white/70">{t("modpacks.create.nameLabel")}</span>
          <TextInput value={f.name} maxLength={NAME_LIMIT} placeholder={t("modpacks.create.namePlaceholder")} onChange={(e) => create.setName(e.target.value)} data-testid="create-name" />
          <span className="self-end text-xs text-white/40">{f.name.length}/50</span>
        </label>
      </div>
      <div className="flex flex-col gap-1 text-sm">
        <span className="text-white/70">{t("modpacks.create.loaderLabel")}</span>
        <div className="flex flex-wrap gap-2">
          {LOADERS.map((loader) => (
            <button key={loader} aria-pressed={f.loader === loader} className={`rounded-xl border px-3 py-1.5 ${f.loader === loader ? "border-emerald-400/60 bg-emerald-500/15" : "border-white/10 text-white/70"}`} onClick={() => create.setLoader(loader)} data-testid={`loader-${loader}`}>
              {LOADER_NAMES[loader]}
            </button>
          ))}
        </div>
      </div>
      <div className="grid grid-cols-2 gap-4 text-sm">
        <div className="flex flex-col gap-1">
          <span className="text-white/70">{t("modpacks.create.gameVersionLabel")}</span>
          <Dropdown
            label={f.versionsLoading ? t("modpacks.common.loading") : f.gameVersion || t("modpacks.common.select")}
            open={versionsOpen}
            setOpen={(open) => {
              setVersionsOpen(open);
              if (open) void create.loadVersions();
            }}
            testId="create-game-version"
          >
            <GameVersionOptions versions={f.versions} chosen={f.gameVersion} choose={(id) => create.setGameVersion(id)} />
          </Dropdown>
          <label className="flex items-center gap-2 text-xs text-white/60">
            <input type="checkbox" className="accent-checkbox" checked={f.allVersions} onChange={(e) => create.setAllVersions(e.target.checked)} />
            {t("modpacks.create.allVersions")}
          </label>
        </div>
        {f.loader !== "vanilla" && (
          <div className="flex flex-col gap-1">
            <span className="text-white/70">{t("modpacks.create.loaderVersionLabel")}</span>
            <Dropdown
              disabled={f.loaderVersionsLoading}
              label={
                <>
                  <CutText text={f.loaderVersionsLoading ? t(f.loaderVersionsRetrying ? "modpacks.common.retrying" : "modpacks.common.loading") : f.loaderVersion || t("modpacks.common.select")} />
                  {channel && !f.loaderVersionsLoading && <span className={`rounded-full px-2 text-[10px] ${CHANNEL_STYLE[channel] ?? "bg-amber-500/20 text-amber-200"}`}>{t(`modpacks.create.loaderChannel.${channel}`)}</span>}
                </>
              }
              open={loaderOpen}
              setOpen={(open) => {
                setLoaderOpen(open);
                if (open && f.loaderVersions.length === 0) void create.loadLoaderVersions();
              }}
              testId="create-loader-version"
            >
              <LoaderVersionOptions versions={f.loaderVersions} chosen={f.loaderVersion} choose={(v) => create.setLoaderVersion(v)} />
            </Dropdown>
          </div>
        )}
      </div>
      <div className="flex justify-between gap-2">
        <Button variant="ghost" onClick={() => screen.setView("list")}>
          {t("modpacks.common.backToList")}
        </Button>
        <Button variant="emerald" disabled={f.creating} loading={f.creating} onClick={() => void create.create()} data-testid="create-submit">
          {t("modpacks.actions.create")}
        </Button>
      </div>
    </div>
  );
}
