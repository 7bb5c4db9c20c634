// A text with "{{link}}" in it, the privacy-policy link put in its place.
import { openUrl } from "../../bridge/opener";
import { PRIVACY_POLICY_URL } from "../../api/base-url";

export function PrivacyText({ text, linkLabel }: { text: string; linkLabel: string }) {
  const [before, after = ""] = text.split("{{link}}");
  return (
    <span>
      {before}
      <button
        type="button"
        className="font-semibold text-sky-300 underline-offset-2 hover:underline"
        onClick={(e) => {
          e.preventDefault();
          void openUrl(PRIVACY_POLICY_URL).catch(() => {});
        }}
      >
        {linkLabel}
      </button>
      {after}
    </span>
  );
}
