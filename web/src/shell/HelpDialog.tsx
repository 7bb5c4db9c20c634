import { openUrl } from "../bridge/opener";
import { COMMUNITY_CHAT_URL } from "../state/feed/links";
import { Button } from "../widgets/Button";
import { Modal } from "../widgets/Modal";
import { useLauncher, useT } from "./launcher-context";

// A build setting: where the icon credit leads (the bug report goes to the community chat).
const ICONS_URL = "https://icons8.com";

function open(url: string) {
  openUrl(url).catch((error) => console.error("Failed to open link:", error));
}

export function HelpDialog({ open: isOpen, onClose }: { open: boolean; onClose(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const replay = () => {
    onClose();
    launcher.replayTour();
  };
  const footer = (
    <>
      <Button variant="primary" onClick={replay} data-testid="tour-replay">
        {t("productTour.replay")}
      </Button>
      <Button onClick={onClose}>{t("app.help.close")}</Button>
    </>
  );
  return (
    <Modal open={isOpen} onClose={onClose} title={t("app.help.title")} closeLabel={t("app.help.close")} footer={footer}>
      <div className="flex flex-col gap-3 text-sm text-white/80">
        <img src="/launcher-assets/help.png" alt="" className="h-12 w-12" />
        <p>{t("app.help.mainInfo")}</p>
        <p>
          {t("app.help.icons")}{" "}
          <button className="text-sky-300 underline" onClick={() => open(ICONS_URL)}>
            icons8.com
          </button>
        </p>
        <p className="whitespace-pre-line text-xs text-white/50">{t("app.help.mojangDisclaimer")}</p>
        <p>{t("app.help.apis")}</p>
        <button className="self-start text-sky-300 underline" onClick={() => open(COMMUNITY_CHAT_URL)}>
          {t("app.help.reportBug")}
        </button>
      </div>
    </Modal>
  );
}
