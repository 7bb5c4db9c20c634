import type { Dictionary } from "../shape";
import { app } from "./app";
import { common } from "./common";
import { modpacks } from "./modpacks";
import { play } from "./play";
import { settings } from "./settings";

export const de: Dictionary = { common, settings, play, modpacks, app };
