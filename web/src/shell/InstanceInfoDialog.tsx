import { formatPlaytimeLong, formatSize, localeTag } from "../i18n";
import type { InstanceListEntry } from "../state/instances";
import { LOADER_NAMES, isLoader } from "../state/play/catalogue";
import { useStore } from "../state/react";
import { InstanceAvatar } from "../widgets/InstanceAvatar";
import { Modal } from "../widgets/Modal";
import { useLauncher, useT } from "./launcher-context";

export function loaderText(loader: string, version: string | null): string {
  const name = isLoader(loader) ? LOADER_NAMES[loader] : loader;
  const v = version?.trim();
  return loader === "vanilla" || !v ? name : `${name} ${v}`;
}

export function dateText(seconds: number | null | undefined, language: string): string {
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds <= 0) return "—";
  return new Date(seconds * 1000).toLocaleString(localeTag(language), { dateStyle: "long", timeStyle: "short" });
}

export function InstanceInfoDialog({ entry, onClose }: { entry: InstanceListEntry; onClose(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const { language } = useStore(launcher.settings.state);
  const version = useStore(launcher.version);
  const k = (key: string) => t(`modpacks.profileInfo.${key}`);
  const content = [
    t("modpacks.profileInfo.contentMods", { count: entry.mods_count }),
    t("modpacks.profileInfo.contentResourcepacks", { count: entry.resourcepacks_count }),
    t("modpacks.profileInfo.contentShaders", { count: entry.shaderpacks_count }),
  ].join(" · ");
  const rows: [string, string][] = [
    ["gameVersion", entry.game_version],
    ["loader", loaderText(entry.loader, entry.loader_version)],
    ["launcherVersion", version ? `v${version}` : "—"],
    ["playtime", formatPlaytimeLong(language, entry.play_time_seconds)],
    ["lastPlayedAt", dateText(entry.last_played_at, language)],
    ["createdAt", dateText(entry.created_at, language)],
    ["size", formatSize(language, entry.total_size_bytes, "bytes")],
    ["content", content],
    ["folder", entry.directory],
    ["profileId", entry.id],
  ];
  return (
    <Modal open onClose={onClose} title={k("title")} subtitle={entry.name} closeLabel={k("close")} widthClass="w-[min(96vw,30rem)]">
      <div className="mb-4 flex justify-center">
        <InstanceAvatar id={entry.id} name={entry.name} sizeClass="h-20 w-20" initialClass="text-2xl" fit="contain" />
      </div>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1.5 text-sm">
        {rows.map(([key, value]) => (
          <div key={key} className="contents">
            <dt className="text-white/50">{k(key)}</dt>
            <dd className="break-all text-white/90">{value}</dd>
          </div>
        ))}
      </dl>
    </Modal>
  );
}
