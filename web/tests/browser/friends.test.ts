// The friends tab in Chromium against the fake API server: the gate while signed out; signed in,
// friends with live presence over the socket, requests, a pushed notification's toast, and a
// nickname that is markup shown as text.
import { describe, expect, it } from "vitest";
import { baseAnswers } from "./fixture";
import { harnessForFile, ok, poll, shot } from "./harness";
import { onlineSetup, tokensOf } from "./online-fixture";
import { ownApiForFile } from "./own-api";

const harness = harnessForFile();
const api = ownApiForFile();
const XSS = "<img src=x onerror=alert(1)>";

async function seeded() {
  const run = Math.random().toString(36).slice(2, 8);
  const me = `Steve${run}`;
  const alex = `Alex${run}`;
  const bob = `Bob${run}`;
  const xss = `${XSS}${run}`;
  await api.control("/seed", {
    users: [{ nickname: me }, { nickname: alex, ely_username: null }, { nickname: bob, is_sponsor: true, ely_username: `BobEly${run}` }, { nickname: xss }, { nickname: `Zed${run}` }],
    friends: [
      [me, alex],
      [me, bob],
      [me, xss],
    ],
    requests: [[`Zed${run}`, me, new Date(Date.now() - 5 * 60_000).toISOString()]],
    presence: { [bob]: { online: false, last_seen: new Date(Date.now() - 3 * 3600_000).toISOString() } },
    rooms: [{ owner: alex, name: "Base", members: [], max_players: 4, session_started_at: new Date(Date.now() - 90_000).toISOString() }],
  });
  return { me, alex, bob, xss, zed: `Zed${run}`, tokens: await tokensOf(api, me) };
}

describe("friends", () => {
  it("asks a signed-out user to sign in on the accounts tab", async () => {
    const page = await harness.open(baseAnswers(), { setup: onlineSetup(api.base) });
    await page.getByTestId("tab-friends").click();
    const gate = page.getByTestId("friends-gate");
    await poll(() => gate.textContent()).toContain("Друзья и онлайн-статус доступны после входа");
    expect(await gate.locator('img[src="/launcher-assets/account.png"]').count()).toBe(1);
    await shot(page, "friends-gate");
    await gate.getByRole("button", { name: "Перейти в Аккаунты" }).click();
    await poll(() => page.getByTestId("screen-friends").count()).toBe(0);
  });

  it("shows friends with live presence, a pushed notification and markup nicknames as text", async () => {
    const world = await seeded();
    const page = await harness.open(baseAnswers(), { setup: onlineSetup(api.base, world.tokens) });
    let dialogs = 0;
    page.on("dialog", (d) => {
      dialogs++;
      void d.dismiss();
    });
    await page.getByTestId("tab-friends").click();
    const rows = page.getByTestId("friend-row");
    await poll(() => rows.count()).toBe(3);
    const row = (nick: string) => rows.filter({ hasText: nick });
    await poll(() => row(world.bob).getByTestId("friend-status").textContent()).toBe("3 ч. назад");
    await poll(() => page.getByTestId("friend-request").textContent()).toContain(world.zed);
    await poll(() => page.getByTestId("friend-room").textContent()).toContain("Base");
    expect(await page.getByTestId("friend-room").textContent()).toContain("1 / 4");
    // The texts that read the screen's clock move on with it.
    expect(await page.getByTestId("friend-request").textContent()).toMatch(/\d+ мин\. назад/);
    const session = async () => /Сессия (\d+ мин \d+ сек)/.exec((await page.getByTestId("friend-room").textContent()) ?? "")?.[1];
    const first = await session();
    expect(first).toMatch(/^\d+ мин \d+ сек$/);
    await poll(session).not.toBe(first);
    expect(await row(world.xss).textContent()).toContain(world.xss);
    expect(await page.locator("[data-testid=friend-list] img[src=x]").count()).toBe(0);

    // The socket opened with the token as subprotocol; presence now arrives over it.
    await poll(async () => (await api.state()).sockets.filter((s) => s.bearer && s.valid).length).toBeGreaterThan(0);
    await api.control("/presence", { nickname: world.bob, online: true, activity: { kind: "playing_modpack", modpack_name: "Create Above" } });
    await poll(() => row(world.bob).getByTestId("friend-status").textContent()).toBe("Играет в сборку Create Above");
    await poll(() => page.getByTestId("stat-card").nth(1).textContent()).toContain("1 из 3 онлайн");
    await shot(page, "friends-filled");

    await api.control("/notify", { nickname: world.me, type: "friend_request", payload: { from_nickname: XSS } });
    await poll(() => page.getByTestId("toast").filter({ hasText: `Заявка в друзья от ${XSS}` }).count()).toBeGreaterThan(0);
    expect(await page.locator("img[src=x]").count()).toBe(0);

    await page.getByTestId("friend-request").getByRole("button", { name: "Принять" }).click();
    await poll(() => rows.count()).toBe(4);
    await poll(() => page.getByTestId("friend-request").count()).toBe(0);
    expect(dialogs).toBe(0);
  });

  it("sends a request by nickname and refuses one's own without asking the server", async () => {
    const world = await seeded();
    const page = await harness.open(baseAnswers(), { setup: onlineSetup(api.base, world.tokens), storage: { "quarnelapp:api_nickname_v1": world.me } });
    await page.getByTestId("tab-friends").click();
    await poll(() => page.getByTestId("friend-row").count()).toBe(3);
    const before = (await api.state()).requests.filter((r) => r.path === "/friends/requests" && r.method === "POST").length;
    await page.getByTestId("friend-nickname").fill(` ${world.me} `);
    await page.getByTestId("friend-nickname").press("Enter");
    await poll(() => page.getByTestId("toast").filter({ hasText: "Нельзя отправить заявку самому себе" }).count()).toBeGreaterThan(0);
    await page.getByTestId("friend-nickname").fill(world.zed);
    await page.getByTestId("friend-add").click();
    await poll(() => page.getByTestId("toast").filter({ hasText: "Заявка уже есть или вы уже друзья." }).count()).toBeGreaterThan(0);
    const after = (await api.state()).requests.filter((r) => r.path === "/friends/requests" && r.method === "POST").length;
    expect(after - before).toBe(1);
  });

  it("a friend's card shows their head, their skin in the viewer and their achievements", async () => {
    const world = await seeded();
    const bobHead = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    // Only Bob has an Ely.by name, so only his head is asked for.
    const page = await harness.open(baseAnswers({ get_ely_avatar: ok(bobHead) }), { setup: onlineSetup(api.base, world.tokens) });
    await page.getByTestId("tab-friends").click();
    const bobRow = page.getByTestId("friend-row").filter({ hasText: world.bob });
    // Bob's Ely.by name finds his head; Alex, named by nothing, keeps his initial.
    await poll(() => bobRow.getByTestId("person-avatar").getAttribute("src")).toBe(bobHead);
    const alexRow = page.getByTestId("friend-row").filter({ hasText: world.alex });
    expect(await alexRow.getByTestId("person-avatar").getAttribute("src")).toMatch(/^data:image\/svg\+xml/);
    await bobRow.click();
    const card = page.getByTestId("profile-card");
    await poll(() => card.getByTestId("skin-viewer").getAttribute("data-skin")).toBe("shown");
    expect(await card.getByTestId("skin-viewer-settings").count()).toBe(0);
    // The card's viewer is lower than the screen's starting size: the model fits it, uncut.
    const fit = await card.getByTestId("skin-viewer-area").evaluate((area) => [area.clientHeight, area.querySelector("canvas")?.clientHeight]);
    expect(fit[0]).toBeLessThan(300);
    expect(fit[1]).toBe(fit[0]);
    expect(await card.getByTestId("person-avatar").getAttribute("src")).toBe(bobHead);
    await poll(() => card.getByTestId("achievement").count()).toBeGreaterThan(0);
    expect(await card.getByTestId("profile-friend-request").textContent()).toContain("Уже в друзьях");
    await shot(page, "profile-card");
  });
});
