// The accounts screen in a browser without WebGL: the viewer panel shows the head, and the
// account's tools still work.
import { expect, it } from "vitest";
import { microsoftAnswers, openAccounts } from "./accounts-fixture";
import { calls, harnessForFile, ok, poll, shot } from "./harness";

const harness = harnessForFile(["--disable-3d-apis"]);

it("shows the account's head in place of the 3D viewer, with working tools", async () => {
  const page = await harness.open(microsoftAnswers({ get_mc_avatar: ok(null), apply_mc_skin_by_username: ok(microsoftAnswers().get_mc_texture_data_url) }));
  await openAccounts(page);
  await poll(() => page.getByTestId("skin-viewer").getAttribute("data-mode")).toBe("head");
  expect(await page.evaluate(() => document.createElement("canvas").getContext("webgl2") === null)).toBe(true);
  expect(await page.getByTestId("skin-viewer-area").locator("canvas").count()).toBe(0);
  await poll(() => page.getByTestId("skin-viewer-head").getAttribute("src")).toMatch(/^data:image\//);
  await shot(page, "accounts-no-webgl");

  await page.getByTestId("tool-library").click();
  await poll(() => page.getByTestId("library-skin").count()).toBe(2);
  await page.getByTestId("cape-button").click();
  await poll(() => page.getByTestId("cape-option").count()).toBe(3);
  expect(await calls(page, "list_mc_capes")).toHaveLength(1);
});
