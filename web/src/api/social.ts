// Friends, friend requests, achievements and notifications on the API server.
import { segment } from "./base-url";
import type { ApiClient } from "./client";
import { isRecord } from "./fields";
import { readFrom as read } from "./read";

export interface Friend {
  user_id: string;
  nickname: string;
  is_sponsor?: boolean;
  ely_username?: string | null;
  mc_uuid?: string | null;
}

export interface IncomingRequest {
  request_id: string;
  from_nickname: string;
  from_is_sponsor?: boolean;
  from_ely_username?: string | null;
  from_mc_uuid?: string | null;
  created_at?: string | null;
}

export interface Achievement {
  code: string;
  title?: string;
  description?: string;
  unlocked?: boolean;
  unlocked_at?: string | null;
}

export interface PlatformNotification {
  id: string;
  type: string;
  payload?: Record<string, unknown>;
  created_at?: string | null;
  read_at?: string | null;
}

// The array under `key`, else an empty list.
function listUnder<T>(answer: unknown, key: string): T[] {
  const value = isRecord(answer) ? answer[key] : undefined;
  return Array.isArray(value) ? (value as T[]) : [];
}

async function call<T = unknown>(api: ApiClient, path: string, method = "GET", body?: unknown): Promise<T> {
  await api.ensureValidAccessToken();
  return api.request<T>(path, body === undefined ? { method } : { method, body });
}


export const listFriends = async (api: ApiClient, signal?: AbortSignal) => listUnder<Friend>(await read(api, "/friends", signal), "friends");
export const listIncomingRequests = async (api: ApiClient, signal?: AbortSignal) => listUnder<IncomingRequest>(await read(api, "/friends/requests", signal), "incoming_requests");

export async function sendFriendRequest(api: ApiClient, nickname: string): Promise<{ alreadyExists: boolean }> {
  const answer = await call<{ already_exists?: unknown }>(api, "/friends/requests", "POST", { to_nickname: nickname });
  return { alreadyExists: answer?.already_exists === true };
}

export const acceptRequest = (api: ApiClient, requestId: string) => call(api, `/friends/requests/${segment(requestId)}/accept`, "POST");
export const rejectRequest = (api: ApiClient, requestId: string) => call(api, `/friends/requests/${segment(requestId)}/reject`, "POST");
export const removeFriend = (api: ApiClient, userId: string) => call(api, `/friends/${segment(userId)}`, "DELETE");

// The signed-in user's achievements, or another user's.
export const fetchAchievements = async (api: ApiClient, userId?: string) =>
  listUnder<Achievement>(await call(api, userId ? `/users/${segment(userId)}/achievements` : "/achievements"), "achievements");

export const listNotifications = async (api: ApiClient) => listUnder<PlatformNotification>(await call(api, "/notifications"), "notifications");
export const markNotificationRead = (api: ApiClient, id: string) => call(api, `/notifications/${segment(id)}/read`, "PATCH");
export const markAllNotificationsRead = (api: ApiClient) => call(api, "/notifications/read-all", "PATCH");
