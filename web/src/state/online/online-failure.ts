// How the social screens tell a failed call to the API server: the page's words for what went
// wrong lead (unreachable, no answer in time, an answer it could not read, an error or a refusal
// of the server), and what the transport or the server said follows beneath, as it came.
import { ApiError, isTimeout, RequestStopped } from "../../api/errors";
import { reasonOf } from "../failure";

export interface OnlineFailure {
  // The translation key of the page's words.
  key: string;
  detail: string;
}

function keyOf(error: unknown): string {
  if (error instanceof RequestStopped) return "platform.failure.stopped";
  if (error instanceof ApiError) return error.status >= 500 ? "platform.failure.serverFailed" : "platform.failure.refused";
  // The page's JSON reader failing on the answer.
  if (error instanceof SyntaxError) return "platform.failure.badAnswer";
  if (isTimeout(error)) return "platform.failure.timedOut";
  return "platform.failure.unreachable";
}

export function onlineFailure(error: unknown): OnlineFailure {
  const key = keyOf(error);
  if (error instanceof RequestStopped) return { key, detail: "" };
  const reason = reasonOf(error);
  const detail = error instanceof ApiError ? `${reason || "HTTP"} (${error.status})` : reason;
  return { key, detail };
}
