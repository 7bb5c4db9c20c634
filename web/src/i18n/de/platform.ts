import type { Section } from "../shape";

export const platform: Section<"platform"> = {
  inGameNickname: "Name im Spiel",
};
