// The version change on top of the settings dialog: new game version, loader version, migrate.
import { useState } from "react";
import { loaderName } from "../../../state/instance-install";
import { useStore } from "../../../state/react";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { Button } from "../../../widgets/Button";
import { Modal } from "../../../widgets/Modal";
import { Dropdown } from "../../../widgets/Dropdown";
import { GameVersionOptions, LoaderVersionOptions } from "../VersionOptions";

export function ChangeVersionDialog({ loader }: { loader: string }) {
  const launcher = useLauncher();
  const t = useT();
  const change = launcher.instanceDialogs.version;
  const s = useStore(change.state);
  const [gameOpen, setGameOpen] = useState(false);
  const [loaderOpen, setLoaderOpen] = useState(false);
  if (!s.open) return null;
  const vanilla = loader === "vanilla";
  const openGame = (open: boolean) => {
    setGameOpen(open);
    if (open && s.versions.length === 0) void change.loadVersions();
  };
  const openLoader = (open: boolean) => {
    setLoaderOpen(open);
    if (open && s.loaderVersions.length === 0) void change.loadLoaderVersions();
  };
  const channelOf = (v: string) => s.loaderVersions.find((x) => x.version === v)?.channel;
  return (
    <Modal
      open
      title={t("modpacks.changeVersion.title")}
      onClose={() => change.close()}
      closeDisabled={s.running}
      closeLabel={t("common.close")}
      widthClass="w-[min(96vw,32rem)]"
      footer={
        <>
          <Button variant="ghost" disabled={s.running} onClick={() => change.close()}>
            {t("common.cancel")}
          </Button>
          <Button variant="primary" disabled={!s.gameVersion} loading={s.running} loadingLabel={t("modpacks.changeVersion.migrating")} onClick={() => void change.confirm()} data-testid="change-version-confirm">
            {t("modpacks.changeVersion.confirm")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4" data-testid="change-version-dialog">
        <p className="text-xs leading-relaxed text-white/60">{t("modpacks.changeVersion.description")}</p>
        <fieldset disabled={s.running} className="flex flex-col gap-4">
          <label className="flex flex-col gap-1.5">
            <span className="text-xs text-white/60">{t("modpacks.changeVersion.gameVersionLabel")}</span>
            <Dropdown
              open={gameOpen}
              setOpen={openGame}
              testId="change-version-game"
              buttonClass="font-semibold"
              label={s.loadingVersions && s.versions.length === 0 ? t("modpacks.common.loading") : s.gameVersion || t("modpacks.common.select")}
            >
              <GameVersionOptions versions={s.versions} chosen={s.gameVersion} choose={(id) => change.setGameVersion(id)} />
            </Dropdown>
          </label>
          <label className="flex cursor-pointer items-center gap-2 text-sm text-white/80">
            <input type="checkbox" className="accent-checkbox" checked={s.allVersions} onChange={(e) => change.setAllVersions(e.target.checked)} />
            {t("modpacks.changeVersion.allVersions")}
          </label>
          {!vanilla && (
            <label className="flex flex-col gap-1.5">
              <span className="text-xs text-white/60">
                {t("modpacks.changeVersion.loaderVersionLabel")} ({loaderName(loader)})
              </span>
              <Dropdown
                open={loaderOpen}
                setOpen={openLoader}
                testId="change-version-loader"
                buttonClass="font-semibold"
                label={
                  s.loadingLoaders ? (
                    t(s.retryingLoaders ? "modpacks.common.retrying" : "modpacks.common.loading")
                  ) : s.loaderVersion ? (
                    <>
                      {s.loaderVersion}
                      {channelOf(s.loaderVersion) && <span className="ml-2 text-white/45">{t(`modpacks.create.loaderChannel.${channelOf(s.loaderVersion)}`)}</span>}
                    </>
                  ) : (
                    t("modpacks.common.select")
                  )
                }
              >
                <LoaderVersionOptions versions={s.loaderVersions} chosen={s.loaderVersion} choose={(v) => change.setLoaderVersion(v)} />
              </Dropdown>
            </label>
          )}
        </fieldset>
      </div>
    </Modal>
  );
}
