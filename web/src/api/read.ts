// A read of the API server (a list, a record) that the user may stop waiting for.
import type { ApiClient } from "./client";

export async function readFrom<T = unknown>(api: ApiClient, path: string, signal?: AbortSignal): Promise<T> {
  await api.ensureValidAccessToken();
  return api.request<T>(path, { signal });
}
