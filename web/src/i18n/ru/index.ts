// The reference dictionary: complete, and the shape every other language must have.
import { app } from "./app";
import { common } from "./common";
import { modpacks } from "./modpacks";
import { mods } from "./mods";
import { platform } from "./platform";
import { play } from "./play";
import { javaSettings } from "./javaSettings";
import { settings } from "./settings";

export const ru = { common, settings, javaSettings, play, modpacks, mods, app, platform };
