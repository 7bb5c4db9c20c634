// The reference dictionary: complete, and the shape every other language must have.
import { app } from "./app";
import { common } from "./common";
import { modpacks } from "./modpacks";
import { play } from "./play";
import { settings } from "./settings";

export const ru = { common, settings, play, modpacks, app };
