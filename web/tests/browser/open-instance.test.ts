// Opening an instance from outside the instances screen: the title bar's pill, a recent card's
// double-click and a pinned instance's menu land on that instance's own page, from another tab
// and from the instances list itself.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { answerAfter, calls, harnessForFile, ok, poll } from "./harness";
import { PROFILES } from "./fixture";
import { instanceAnswers } from "./instances-fixture";

const harness = harnessForFile();

// With "Create Above" selected and "Old Times" pinned; the play screen is shown. The native
// selection follows the page's, as the launcher's does.
async function openPage(opened: (typeof PROFILES)[number]): Promise<Page> {
  const page = await harness.open(instanceAnswers({ get_selected_profile: ok(PROFILES[1]) }), { storage: { modpacks_sidebar_pins: JSON.stringify(["p3"]) } });
  await page.getByTestId("instance-pill").waitFor();
  await page.getByTestId("recent-card").first().waitFor();
  await answerAfter(page, "set_selected_profile", "get_selected_profile", ok(opened));
  return page;
}

describe("opening an instance", () => {
  it("from the title bar's pill shows its page, also when the instances list is on screen", async () => {
    const page = await openPage(PROFILES[1]);
    await page.getByTestId("instance-pill-open").click();
    await poll(() => page.getByTestId("detail-view").count()).toBe(1);
    expect(await page.getByTestId("detail-view").textContent()).toContain("Create Above");
    await page.getByTestId("back-to-list").click();
    await page.getByTestId("card-p1").waitFor();
    await page.getByTestId("instance-pill-open").click();
    await poll(() => page.getByTestId("detail-view").count()).toBe(1);
    expect(await page.getByTestId("detail-view").textContent()).toContain("Create Above");
  });

  it("from a recent card's double-click shows that instance's page and selects it", async () => {
    const page = await openPage(PROFILES[2]);
    const card = page.getByTestId("recent-card").filter({ hasText: "Old Times" });
    await card.dblclick();
    await poll(() => page.getByTestId("detail-view").count()).toBe(1);
    expect(await page.getByTestId("detail-view").textContent()).toContain("Old Times");
    expect(await page.getByTestId("instance-pill").textContent()).toContain("Old Times");
    expect((await calls(page, "set_selected_profile")).at(-1)).toEqual({ id: "p3" });
  });

  it("from a pinned instance's menu shows its page", async () => {
    const page = await openPage(PROFILES[2]);
    await page.locator('[data-tab="accounts"]').click();
    await page.getByTestId("pin-p3").locator("button").first().click({ button: "right" });
    await page.getByRole("menuitem", { name: "Редактировать сборку" }).click();
    await poll(() => page.getByTestId("detail-view").count()).toBe(1);
    expect(await page.getByTestId("detail-view").textContent()).toContain("Old Times");
  });
});
