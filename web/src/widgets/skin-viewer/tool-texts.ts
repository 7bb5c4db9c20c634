// The texts of the viewer's account tools; English unless the screen passes its own.
export interface ToolTexts {
  cape: { title: string; none: string; empty: string; loading: string; error: string };
  skinByUsername: { title: string; placeholder: string; apply: string; reset: string; loading: string; error: string; notFound: string };
  skinUpload: { title: string; pick: string; apply: string; loading: string; error: string; standard: string; slim: string };
  skinLibrary: { title: string; empty: string; loading: string; error: string };
}

export const DEFAULT_TOOL_TEXTS: ToolTexts = {
  cape: { title: "Cape", none: "No cape", empty: "You have no capes on this account.", loading: "Loading capes…", error: "Failed to load capes." },
  skinByUsername: {
    title: "Skin by username",
    placeholder: "Steve",
    apply: "Apply",
    reset: "Reset",
    loading: "Loading skin…",
    error: "Failed to load skin.",
    notFound: "Player not found.",
  },
  skinUpload: {
    title: "Upload skin",
    pick: "Choose PNG",
    apply: "Upload",
    loading: "Uploading skin…",
    error: "Failed to upload skin.",
    standard: "Standard",
    slim: "Slim",
  },
  skinLibrary: { title: "Skin library", empty: "You have no saved skins on this account.", loading: "Loading skins…", error: "Failed to load skins." },
};
