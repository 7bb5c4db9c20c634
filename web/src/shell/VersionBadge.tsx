import { useStore } from "../state/react";
import { versionBadge } from "../state/updates/badge";
import { useLauncher, useT } from "./launcher-context";

const LOOKS = {
  latest: "bg-emerald-500/20 text-emerald-300",
  outdated: "bg-amber-400/20 text-amber-300",
  unknown: "bg-white/10 text-white/50",
};

// What the last update check said: LAST (green), OUTDATED (amber), or LAST in grey before any.
export function VersionBadge() {
  const launcher = useLauncher();
  const t = useT();
  const { status, version } = useStore(launcher.updates.state);
  const badge = versionBadge(status, launcher.deps.page.session);
  const title =
    badge === "latest"
      ? t("app.versionBadge.latest")
      : badge === "outdated"
        ? version
          ? t("app.versionBadge.outdatedWithVersion", { version })
          : t("app.versionBadge.outdated")
        : t("app.versionBadge.unknown");
  return (
    <span className={`rounded-md px-1.5 text-[9px] font-bold tracking-wide ${LOOKS[badge]}`} title={title} data-testid="version-badge" data-badge={badge}>
      {badge === "outdated" ? "OUTDATED" : "LAST"}
    </span>
  );
}
