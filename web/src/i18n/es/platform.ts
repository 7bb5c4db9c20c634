import type { Section } from "../shape";

export const platform: Section<"platform"> = {
  inGameNickname: "Apodo en el juego",
};
