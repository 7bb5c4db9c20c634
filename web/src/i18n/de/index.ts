import type { Dictionary } from "../shape";
import { app } from "./app";
import { common } from "./common";
import { modpacks } from "./modpacks";
import { mods } from "./mods";
import { platform } from "./platform";
import { play } from "./play";
import { javaSettings } from "./javaSettings";
import { settings } from "./settings";

export const de: Dictionary = { common, settings, javaSettings, play, modpacks, mods, app, platform };
