// Addresses the page is built with; the native Forge catalogue uses the same mirror.
export const FORGE_MIRROR: string = (import.meta.env.VITE_FORGE_MIRROR as string | undefined) ?? "https://maven.creeperhost.net";
