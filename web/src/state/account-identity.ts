// The active account's identity as the page keeps it.
import type { ProfileView } from "../bridge/records";
import type { Appearance } from "./skins/appearance";

// Only identity fields are kept; of the tokens, which stay native, the page learns only whether
// the account holds a Microsoft sign-in.
export interface AccountIdentity {
  nickname: string;
  ely_username: string | null;
  ely_uuid: string | null;
  mc_uuid: string | null;
  mc_username: string | null;
  microsoftLinked: boolean;
}

export const EMPTY_IDENTITY: AccountIdentity = {
  nickname: "",
  ely_username: null,
  ely_uuid: null,
  mc_uuid: null,
  mc_username: null,
  microsoftLinked: false,
};

const text = (v: unknown): string | null => (typeof v === "string" ? v : null);

export function identityFrom(profile: ProfileView | null | undefined): AccountIdentity {
  if (!profile || typeof profile !== "object") return EMPTY_IDENTITY;
  return {
    nickname: text(profile.nickname) ?? "",
    ely_username: text(profile.ely_username),
    ely_uuid: text(profile.ely_uuid),
    mc_uuid: text(profile.mc_uuid),
    mc_username: text(profile.mc_username),
    microsoftLinked: profile.has_ms_id_token === true,
  };
}

export function displayName(identity: AccountIdentity): string {
  return identity.ely_username?.trim() || identity.mc_username?.trim() || identity.nickname.trim() || "";
}

// Signed in to a game account: the nickname is the service's and cannot be edited.
export function authorised(identity: AccountIdentity): boolean {
  return !!(identity.ely_username?.trim() || identity.mc_username?.trim());
}

export function appearanceOf(identity: AccountIdentity): Appearance {
  return { nickname: identity.nickname, ely_username: identity.ely_username, ely_uuid: identity.ely_uuid, mc_uuid: identity.mc_uuid };
}
