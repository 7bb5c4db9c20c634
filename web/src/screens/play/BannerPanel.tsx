import { useEffect, useState } from "react";
import { errorText } from "../../bridge/core";
import { useLauncher, useT } from "../../shell/launcher-context";
import { BannerPanel as BannerPanelStore } from "../../state/feed/banner-panel";
import type { NewsBanner } from "../../state/feed/banners";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { FeedImage } from "../../widgets/FeedImage";
import { Spinner } from "../../widgets/Spinner";
import { watchPageShown } from "../../widgets/page-shown";
import { isWebAddress } from "../../state/web-address";
import { BannerSkeleton } from "../../widgets/Skeletons";

// One banner of the panel. All of them stay in the page, one on another: only the shown one is
// seen and can be used, and the test ids are its own.
function BannerSlide({ banner, shown }: { banner: NewsBanner; shown: boolean }) {
  const launcher = useLauncher();
  const t = useT();
  const play = useStore(launcher.play);
  const [launching, setLaunching] = useState(false);
  const link = isWebAddress(banner.link) ? banner.link : null;
  const busy = launching || play.launching || play.installing;
  const launch = async () => {
    if (!banner.ip) return;
    setLaunching(true);
    try {
      await launcher.game.launchToServer(banner.ip);
    } catch (error) {
      launcher.notify("error", "app.errors.launchError", { msg: errorText(error) });
    } finally {
      setLaunching(false);
    }
  };
  const openLink = () => {
    if (link) launcher.deps.page.openUrl(link).catch((error) => launcher.deps.log("Failed to open link:", error));
  };
  return (
    <div className="banner-slide absolute inset-0" data-shown={shown || undefined} inert={!shown} data-testid={shown ? "banner-slide" : undefined}>
      <FeedImage src={launcher.feed.imageUrl(banner.imageUrl)} alt={banner.title || t("play.banner.defaultAlt")} className="absolute inset-0 h-full w-full object-cover" />
      <div className="absolute inset-0 bg-gradient-to-r from-black/85 via-black/45 to-transparent" />
      <div className="absolute inset-y-0 left-0 flex max-w-[60%] flex-col justify-end gap-2 p-6">
        {banner.title && <h2 className="text-2xl font-bold text-white drop-shadow" data-testid={shown ? "banner-title" : undefined}>{banner.title}</h2>}
        {banner.subtitle && <p className="text-sm text-white/80">{banner.subtitle}</p>}
        {(banner.ip || link) && (
          <div className="mt-1 flex gap-2">
            {banner.ip && (
              <Button variant="primary" disabled={busy} onClick={() => void launch()} data-testid={shown ? "banner-play" : undefined}>
                {launching && <Spinner />}
                {t("play.banner.play")}
              </Button>
            )}
            {link && (
              <Button variant="secondary" onClick={openLink} data-testid={shown ? "banner-link" : undefined}>
                {t("play.banner.learnMore")} ↗
              </Button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

// The news banner at the top of the play screen, `height` high; kept (with its turns) but not
// drawn while the screen has no room for it (null).
export function BannerPanel({ height }: { height: number | null }) {
  const launcher = useLauncher();
  const t = useT();
  const enabled = useStore(launcher.settings.state).settings?.show_launcher_banners !== false;
  const [store, setStore] = useState<BannerPanelStore | null>(null);
  useEffect(() => {
    if (!enabled) return;
    const panel = new BannerPanelStore(launcher.feed, launcher.deps.clock, launcher.deps.log);
    setStore(panel);
    void panel.start();
    const unwatch = watchPageShown((shown) => panel.setShown(shown));
    return () => {
      unwatch();
      panel.dispose();
    };
  }, [enabled, launcher]);
  if (!enabled || !store) return null;
  return <BannerView store={store} t={t} height={height} />;
}

function BannerView({ store, t, height }: { store: BannerPanelStore; t: (key: string) => string; height: number | null }) {
  const { banners, index, loading, failed } = useStore(store.state);
  const current = banners[index];
  return (
    <section className="play-banner glass-panel relative shrink-0 overflow-hidden" style={{ height: height ?? undefined }} hidden={height === null} data-testid="banner-panel">
      {current ? (
        // A turn changes which slide is shown: no slide is made again, and its picture is neither
        // asked for nor decoded again.
        banners.map((banner, i) => <BannerSlide key={`${i}-${banner.imageUrl}`} banner={banner} shown={i === index} />)
      ) : loading ? (
        <BannerSkeleton label={t("play.banner.loading")} />
      ) : failed ? (
        <div className="flex h-full flex-col items-center justify-center gap-1 text-center" data-testid="banner-failed">
          <span className="text-sm font-semibold text-white/80">{t("play.banner.loadFailedTitle")}</span>
          <span className="text-xs text-white/50">{t("play.banner.loadFailedHint")}</span>
        </div>
      ) : (
        <div className="flex h-full items-center justify-center text-sm text-white/50" data-testid="banner-empty">
          {t("play.banner.empty")}
        </div>
      )}
      {banners.length > 1 && (
        <div className="absolute bottom-3 right-4 z-10 flex gap-1.5">
          {banners.map((b, i) => (
            <span key={`${b.imageUrl}-${i}`} className={`h-1.5 rounded-full ${i === index ? "w-5 bg-white" : "w-1.5 bg-white/40"}`} data-testid="banner-dot" data-shown={i === index || undefined} />
          ))}
        </div>
      )}
    </section>
  );
}
