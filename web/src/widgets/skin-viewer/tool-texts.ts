// The texts of the viewer's account tools; English unless the screen passes its own.
import { accounts } from "../../i18n/en/accounts";

export interface ToolTexts {
  cape: { title: string; none: string; empty: string; loading: string; error: string };
  skinByUsername: { title: string; placeholder: string; apply: string; reset: string; loading: string; error: string; notFound: string; busy: string };
  skinUpload: { title: string; pick: string; apply: string; loading: string; error: string; standard: string; slim: string };
  skinLibrary: { title: string; empty: string; loading: string; error: string };
}

export const DEFAULT_TOOL_TEXTS: ToolTexts = {
  cape: accounts.cape,
  skinByUsername: accounts.skinByUsername,
  skinUpload: accounts.skinUpload,
  skinLibrary: accounts.skinLibrary,
};
