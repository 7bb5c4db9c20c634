// Answers for the accounts screen: saved accounts of each kind, and a signed-in Microsoft
// account with capes and a skin library.
import type { Page } from "playwright-core";
import { baseAnswers } from "./fixture";
import { ok } from "./harness";
import { capePng, skinPng } from "./skin-png";

export const MC_UUID = "069a79f444e94726a5befca90e38aaf5";
export const BLUE_SKIN = skinPng([40, 120, 200], [250, 200, 30]);
export const RED_CAPE = capePng([200, 30, 30]);

export const OFFLINE_LIST = [
  { id: "la_1", label: "Alex", kind: "offline", is_active: true },
  { id: "la_2", label: "Notch", kind: "microsoft", is_active: false },
];

export const MICROSOFT_PROFILE = { nickname: "Notch", mc_username: "Notch", mc_uuid: MC_UUID, has_ms_id_token: true, has_ms_access_token: true, has_mc_access_token: true };

export function microsoftAnswers(overrides: Record<string, unknown> = {}) {
  return baseAnswers({
    list_launcher_accounts: ok([
      { id: "la_2", label: "Notch", kind: "microsoft", is_active: true },
      { id: "la_1", label: "Alex", kind: "offline", is_active: false },
    ]),
    get_profile: ok(MICROSOFT_PROFILE),
    get_mc_skin: ok(BLUE_SKIN),
    get_mc_avatar: ok(null),
    get_ely_avatar: ok(null),
    list_mc_capes: ok([
      { id: "c1", alias: "Migrator", url: "http://textures.test/c1.png", state: "INACTIVE" },
      { id: "c2", alias: "Vanilla", url: "http://textures.test/c2.png", state: "INACTIVE" },
    ]),
    list_mc_skins: ok([
      { id: "s1", alias: "Blue", url: "http://textures.test/s1.png", variant: "CLASSIC", state: "ACTIVE" },
      { id: "s2", alias: "Thin", url: "http://textures.test/s2.png", variant: "SLIM", state: "INACTIVE" },
    ]),
    get_mc_texture_data_url: ok(RED_CAPE),
    ...overrides,
  });
}

export const toasts = (page: Page) => page.getByTestId("toast").allTextContents();

export async function openAccounts(page: Page): Promise<void> {
  await page.getByTestId("tab-accounts").click();
  await page.getByTestId("screen-accounts").waitFor();
}
