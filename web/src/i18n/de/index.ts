import type { Dictionary } from "../shape";
import { achievements } from "./achievements";
import { app } from "./app";
import { friends } from "./friends";
import { notifications } from "./notifications";
import { platform } from "./platform";
import { rooms } from "./rooms";
import { common } from "./common";
import { modpacks } from "./modpacks";
import { mods } from "./mods";
import { onboarding } from "./onboarding";
import { play } from "./play";
import { productTour } from "./productTour";
import { javaSettings } from "./javaSettings";
import { settings } from "./settings";

export const de: Dictionary = { common, settings, javaSettings, play, modpacks, mods, friends, rooms, notifications, achievements, platform, app, onboarding, productTour };
