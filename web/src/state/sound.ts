// One play of an interface sound: a fresh audio element each time; a refused play is ignored.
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
