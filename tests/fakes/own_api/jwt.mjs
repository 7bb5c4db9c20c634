// HS256 tokens of the fake API server, signed with a key made at its start.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";

const KEY = randomBytes(32);
const part = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");

export function sign(claims) {
  const body = `${part({ alg: "HS256", typ: "JWT" })}.${part(claims)}`;
  return `${body}.${createHmac("sha256", KEY).update(body).digest("base64url")}`;
}

// The claims of a token this server signed that has not expired; null otherwise.
export function verify(token, nowSeconds) {
  if (typeof token !== "string") return null;
  const [head, payload, signature] = token.split(".");
  if (!head || !payload || !signature) return null;
  const expected = createHmac("sha256", KEY).update(`${head}.${payload}`).digest();
  const given = Buffer.from(signature, "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
  try {
    const claims = JSON.parse(Buffer.from(payload, "base64url").toString("utf8"));
    return typeof claims.exp === "number" && claims.exp > nowSeconds ? claims : null;
  } catch {
    return null;
  }
}
