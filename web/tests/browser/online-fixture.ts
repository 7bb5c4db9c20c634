// The page signed in (or not) to the fake API server: the native token commands answered from
// a credential store of the page's window, the API base pointing at the fake, and the native
// HTTP plugin performed by the page's own fetch.
import type { BrowserContext, Page } from "playwright-core";
import type { OwnApi } from "./own-api";

export interface StoredTokens {
  access_token: string;
  refresh_token: string;
}

export function onlineSetup(base: string, stored: StoredTokens | null = null) {
  return async (context: BrowserContext) => {
    await context.addInitScript(
      ({ base, stored }) => {
        type Reply = { ok: boolean; value?: unknown; error?: string };
        const w = window as unknown as {
          __fake: { handle(cmd: string, fn: (args: Record<string, unknown>) => Reply | Promise<Reply>): void };
          __credentials: { access: string | null; refresh: string | null };
          __opened: string[];
        };
        const creds = { access: stored?.access_token ?? null, refresh: stored?.refresh_token ?? null };
        w.__credentials = creds;
        w.__opened = [];
        const fake = w.__fake;
        fake.handle("get_platform_api_base", () => ({ ok: true, value: base }));
        fake.handle("get_platform_tokens", () => ({ ok: true, value: { access_token: creds.access, refresh_token: creds.refresh } }));
        fake.handle("set_platform_tokens", (a) => {
          creds.access = a.accessToken as string;
          creds.refresh = a.refreshToken as string;
          return { ok: true, value: null };
        });
        fake.handle("remove_platform_tokens", () => {
          creds.access = creds.refresh = null;
          return { ok: true, value: null };
        });
        fake.handle("plugin:opener|open_url", (a) => {
          w.__opened.push(a.url as string);
          return { ok: true, value: null };
        });
        fake.handle("plugin:http|fetch", async (args) => {
          const request = args.request as { url: string; method: string; headers: [string, string][]; body: string | null };
          try {
            const body = request.body ? Uint8Array.from(atob(request.body), (c) => c.charCodeAt(0)) : undefined;
            const response = await fetch(request.url, { method: request.method, headers: request.headers, body });
            const bytes = new Uint8Array(await response.arrayBuffer());
            let binary = "";
            for (const b of bytes) binary += String.fromCharCode(b);
            return { ok: true, value: { status: response.status, statusText: response.statusText, url: request.url, headers: [...response.headers], body: btoa(binary) } };
          } catch (error) {
            return { ok: false, error: `error sending request for url (${request.url}): ${(error as Error).message}` };
          }
        });
      },
      { base, stored },
    );
  };
}

// Tokens of a seeded user, as a sign-in would have stored them.
export const tokensOf = (api: OwnApi, nickname: string) => api.control<StoredTokens>("/login", { nickname });

export const credentials = (page: Page) => page.evaluate(() => (window as unknown as { __credentials: { access: string | null; refresh: string | null } }).__credentials);
