// Beneath the header of an instance a .mrpack made with some files missing: which ones, and a
// button that fetches them again.
import { useT } from "../../shell/launcher-context";
import { missingFileLines } from "../../state/mrpack-outcome";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { MessageLines } from "../../widgets/MessageLines";
import { useScreen } from "./screen-context";

export function MissingFilesBanner({ id }: { id: string }) {
  const t = useT();
  const { importer } = useScreen();
  const { missing, retrying } = useStore(importer.state);
  if (!missing || missing.id !== id) return null;
  return (
    <div className="flex flex-wrap items-center gap-3 rounded-2xl border border-amber-300/40 bg-amber-400/10 px-4 py-3 text-sm text-amber-100" data-testid="missing-files">
      <MessageLines message={t("modpacks.import.filesMissing", { count: missing.files.length })} detail={missingFileLines(missing.files, t)} className="flex-1" />
      <Button size="sm" disabled={retrying} onClick={() => void importer.retryMissing()} data-testid="missing-files-retry">
        {t("modpacks.import.retryMissing")}
      </Button>
    </div>
  );
}
