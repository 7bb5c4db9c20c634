// The play screen's banner panel: the cached banners at once, then the feed's, one after the
// other every 15 s while the page is seen (a hidden or unfocused window stops the rotation, and
// it goes on from the banner shown when the page is seen again). Popup artwork is not shown here.
import type { Clock } from "../deps";
import { Store } from "../store";
import { BANNER_CACHE_MAX_AGE_MS, isPopupBanner, type NewsBanner } from "./banners";
import type { NewsFeed } from "./news-feed";

export const ROTATION_MS = 15_000;

export interface BannerPanelState {
  banners: NewsBanner[];
  index: number;
  loading: boolean;
  failed: boolean;
}

const shown = (banners: NewsBanner[]) => banners.filter((b) => !isPopupBanner(b));

export class BannerPanel {
  readonly state = new Store<BannerPanelState>({ banners: [], index: 0, loading: true, failed: false });
  private readonly abort = new AbortController();
  private timer: number | undefined;
  private shown = true;

  constructor(
    private readonly feed: NewsFeed,
    private readonly clock: Clock,
    private readonly log: (message: string, error?: unknown) => void,
  ) {}

  async start(): Promise<void> {
    const cached = this.feed.cachedBanners(BANNER_CACHE_MAX_AGE_MS);
    if (cached && shown(cached).length > 0) this.show(shown(cached));
    try {
      const banners = await this.feed.loadBanners(this.abort.signal);
      if (!this.abort.signal.aborted) this.show(shown(banners));
    } catch (error) {
      if (this.abort.signal.aborted) return;
      this.log("Failed to load launcher banners:", error);
      if (this.state.get().banners.length === 0) this.state.update({ loading: false, failed: true });
    }
  }

  setShown(shown: boolean): void {
    if (shown === this.shown) return;
    this.shown = shown;
    this.stopRotation();
    if (shown) this.scheduleNext();
  }

  dispose(): void {
    this.abort.abort();
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = undefined;
  }

  private show(banners: NewsBanner[]): void {
    this.state.set({ banners, index: 0, loading: false, failed: false });
    this.stopRotation();
    this.scheduleNext();
  }

  private stopRotation(): void {
    if (this.timer !== undefined) this.clock.clearTimeout(this.timer);
    this.timer = undefined;
  }

  private scheduleNext(): void {
    if (!this.shown || this.abort.signal.aborted || this.state.get().banners.length < 2) return;
    this.timer = this.clock.setTimeout(() => {
      const { banners, index } = this.state.get();
      this.state.update({ index: (index + 1) % banners.length });
      this.scheduleNext();
    }, ROTATION_MS);
  }
}
