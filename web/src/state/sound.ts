// Interface sounds: a fresh audio element per play; a play the webview refuses is skipped.
export const NOTIFICATION_SOUND = "/launcher-assets/sounds/notification.mp3";
export const NOTIFICATION_VOLUME = 0.22;
export const TAB_SOUND = "/launcher-assets/sounds/tab%20switch.mp3";
export const TAB_SOUND_VOLUME = 0.16;

export function playSound(url: string, volume: number): void {
  try {
    const audio = new Audio(url);
    audio.preload = "auto";
    audio.volume = Math.min(1, Math.max(0, volume));
    audio.currentTime = 0;
    void audio.play().catch(() => {});
  } catch {
    // No audio in this page.
  }
}

// Fetches both sounds, so the first play does not wait for the file.
export function preloadSounds(): void {
  for (const url of [NOTIFICATION_SOUND, TAB_SOUND]) {
    try {
      const audio = new Audio(url);
      audio.preload = "auto";
      audio.load();
    } catch {
      // No audio in this page.
    }
  }
}
