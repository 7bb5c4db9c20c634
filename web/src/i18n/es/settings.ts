import type { Section } from "../shape";

export const settings: Section<"settings"> = {
  launcher: { cache: { bytes: "{{value}} B", kb: "{{value}} KB", mb: "{{value}} MB", gb: "{{value}} GB" } },
};
