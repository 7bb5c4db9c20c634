// Addresses the page hands to the system's opener or puts into a link: web pages only, so an
// answer from a service never opens a local file or runs a script.
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== "string") return false;
  try {
    const parsed = new URL(url.trim());
    return parsed.protocol === "http:" || parsed.protocol === "https:";
  } catch {
    return false;
  }
}
