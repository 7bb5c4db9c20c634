// The platform account's calls: registration with the optional e-mail code, login, logout,
// the user record, the nickname, deletion and identity links.
import { NULL_BODY_STATUSES } from "../bridge/http";
import type { IdentityLinkAnswer } from "../bridge/records";
import type { Deps, KeyValueStorage } from "../state/deps";
import type { ApiClient, TokenPair } from "./client";
import { segment } from "./base-url";
import { API_NICKNAME_KEY } from "./tokens";
import { nativeFailure } from "./transport";

// The user record (GET /me, GET /users/{id}): the fields the page uses.
export interface UserRecord {
  nickname?: string;
  is_sponsor?: boolean;
  ely_username?: string | null;
  mc_uuid?: string | null;
}

export interface RegisterBody {
  nickname: string;
  email: string;
  password: string;
  verification_code?: string;
}

export interface LoginBody {
  login: string;
  password: string;
}

export type IdentityProvider = "minecraft" | "ely";

const POST = "POST";

export const registerAccount = (api: ApiClient, body: RegisterBody) => api.request<TokenPair>("/auth/register", { method: POST, body }, "no-retry");

export const fetchEmailVerificationStatus = (api: ApiClient) => api.request<{ required?: boolean }>("/auth/email/status", {}, "no-retry");

export const sendEmailVerificationCode = (api: ApiClient, email: string) =>
  api.request<unknown>("/auth/email/send-code", { method: POST, body: { email } }, "no-retry");

export const loginAccount = (api: ApiClient, body: LoginBody) => api.request<TokenPair>("/auth/login", { method: POST, body }, "no-retry");

export const refreshSession = (api: ApiClient, refreshToken: string) => api.refreshSession(refreshToken);

export const fetchMe = (api: ApiClient, token?: string) => api.request<UserRecord>("/me", {}, token ? { token } : undefined);

export const updateNickname = (api: ApiClient, nickname: string, token: string | null) =>
  api.request<UserRecord>("/me", { method: "PATCH", body: { nickname } }, { token });

// The native side sends the link: it reads the active account's identity and its own token,
// which the page never holds. The platform session stays the page's: a fresh token first, one
// refresh on 401, the server's error as an ApiError.
export async function linkIdentity(api: ApiClient, call: Deps["call"], provider: IdentityProvider): Promise<void> {
  const via = async (): Promise<Response> => {
    let answer: IdentityLinkAnswer;
    try {
      answer = await call("link_platform_identity", { provider });
    } catch (error) {
      throw nativeFailure(error);
    }
    return new Response(NULL_BODY_STATUSES.has(answer.status) ? null : answer.body, { status: answer.status });
  };
  await api.ensureValidAccessToken();
  await api.request("/identities/link", { method: POST, via });
}

export const fetchUser = async (api: ApiClient, userId: string) => {
  await api.ensureValidAccessToken();
  return api.request<UserRecord>(`/users/${segment(userId)}`);
};

// Writes the nickname for display; a full storage only means it is not remembered.
export function rememberNickname(storage: KeyValueStorage, user: UserRecord | null | undefined): void {
  if (typeof user?.nickname === "string") storage.set(API_NICKNAME_KEY, user.nickname);
}

async function persist(api: ApiClient, storage: KeyValueStorage, pair: TokenPair): Promise<UserRecord> {
  await api.tokens.store(pair?.access_token, pair?.refresh_token);
  const user = await fetchMe(api, pair.access_token);
  rememberNickname(storage, user);
  return user;
}

export const registerAndPersist = async (api: ApiClient, storage: KeyValueStorage, body: RegisterBody) =>
  persist(api, storage, await registerAccount(api, body));

export const loginAndPersist = async (api: ApiClient, storage: KeyValueStorage, body: LoginBody) => persist(api, storage, await loginAccount(api, body));

// Signs the page out in any case; with a token the server is told first (its failure ignored).
export async function logoutAccount(api: ApiClient, token?: string | null): Promise<void> {
  const sent = token ?? api.tokens.access();
  await api.tokens.farewell();
  try {
    if (sent) await api.request("/auth/logout", { method: POST }, { token: sent });
  } catch {
    // An unreachable server does not keep the user signed in here.
  } finally {
    await api.tokens.clear();
  }
}

// Only a deletion the server confirmed signs the page out.
export async function deleteAccount(api: ApiClient, password: string, token?: string | null): Promise<void> {
  await api.request("/auth/delete-account", { method: POST, body: { password } }, { token: token ?? api.tokens.access() });
  await api.tokens.clear();
}

export { segment };
