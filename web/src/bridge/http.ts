// HTTP requests that the native client performs for the page, within the permitted scope.
// Bodies travel as Base64 so binary answers survive the JSON channel.
import { invoke } from "./core";

export interface NativeFetchInit {
  method?: string;
  headers?: Record<string, string> | [string, string][];
  body?: string | Uint8Array | null;
  timeoutMs?: number;
}

interface NativeHttpResponse {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  body: string;
}

export const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function headerList(headers: NativeFetchInit["headers"]): [string, string][] {
  if (!headers) return [];
  return Array.isArray(headers) ? headers : Object.entries(headers);
}

function bodyBase64(body: NativeFetchInit["body"]): string | null {
  if (body === undefined || body === null) return null;
  return bytesToBase64(typeof body === "string" ? new TextEncoder().encode(body) : body);
}

export async function fetch(url: string, init: NativeFetchInit = {}): Promise<Response> {
  const answer = await invoke<NativeHttpResponse>("plugin:http|fetch", {
    request: {
      url,
      method: (init.method ?? "GET").toUpperCase(),
      headers: headerList(init.headers),
      body: bodyBase64(init.body),
      timeoutMs: init.timeoutMs ?? null,
    },
  });
  const body = NULL_BODY_STATUSES.has(answer.status) ? null : base64ToBytes(answer.body);
  const response = new Response(body as BodyInit | null, {
    status: answer.status,
    statusText: answer.statusText,
    headers: answer.headers,
  });
  Object.defineProperty(response, "url", { value: answer.url });
  return response;
}
