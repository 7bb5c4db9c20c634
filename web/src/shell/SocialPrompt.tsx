import { useState } from "react";
import { COMMUNITY_CHAT_URL, NEWS_CHANNEL_URL } from "../state/feed/links";
import { useStore } from "../state/react";
import { Button } from "../widgets/Button";
import { useLauncher, useT } from "./launcher-context";

const PROMPTS = {
  chat: { colour: "#5865F2", text: "app.social.discord", image: "/launcher-assets/discord.png", letter: "D", button: "app.social.joinButton", url: COMMUNITY_CHAT_URL },
  channel: { colour: "#229ED9", text: "app.social.telegram", image: "/launcher-assets/telegram.png", letter: "T", button: "app.social.subscribeButton", url: NEWS_CHANNEL_URL },
};

// Now and then, an invitation to the community chat or the news channel at the bottom right.
export function SocialPrompt() {
  const launcher = useLauncher();
  const t = useT();
  const { kind, leaving } = useStore(launcher.socialPrompt.state);
  const [imageFailed, setImageFailed] = useState(false);
  if (!kind) return null;
  const prompt = PROMPTS[kind];
  const [title, ...rest] = t(prompt.text).split("\n");
  const join = () => {
    launcher.socialPrompt.dismiss();
    launcher.deps.page.openUrl(prompt.url).catch((error) => launcher.deps.log("Failed to open link:", error));
  };
  return (
    <div
      className={`glass-modal fixed bottom-6 right-6 z-40 flex w-[360px] flex-col gap-3 p-4 transition-[transform,opacity] duration-[180ms] ease-in ${leaving ? "translate-x-[120%] opacity-0" : ""}`}
      style={{ borderColor: `${prompt.colour}33`, boxShadow: `0 0 32px ${prompt.colour}33` }}
      data-no-drag
      data-testid="social-prompt"
      data-kind={kind}
    >
      <div className="flex items-center gap-3">
        {imageFailed ? (
          <span className="flex h-11 w-11 shrink-0 items-center justify-center rounded-xl text-lg font-bold text-white" style={{ background: prompt.colour }}>
            {prompt.letter}
          </span>
        ) : (
          <img src={prompt.image} alt="" className="h-11 w-11 shrink-0 rounded-xl" onError={() => setImageFailed(true)} />
        )}
        <div className="flex min-w-0 flex-col">
          <span className="text-sm font-semibold text-white">{title}</span>
          {rest.length > 0 && <span className="text-xs text-white/65">{rest.join("\n")}</span>}
        </div>
      </div>
      <div className="flex justify-end gap-2">
        <Button size="sm" variant="ghost" onClick={() => launcher.socialPrompt.dismiss()}>
          {t("app.social.laterButton")}
        </Button>
        <Button size="sm" variant="primary" style={{ background: prompt.colour }} onClick={join}>
          {t(prompt.button)}
        </Button>
      </div>
    </div>
  );
}
