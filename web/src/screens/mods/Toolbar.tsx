import { useLayoutEffect, useRef, useState } from "react";
import { useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { CONTENT_TYPES, LOADER_MENU, LOADER_NAMES, PROVIDERS, type LoaderFilter } from "../../state/mods/records";
import { Button } from "../../widgets/Button";
import { Modal } from "../../widgets/Modal";
import { TextInput } from "../../widgets/TextInput";
import { MenuButton, MenuOption } from "./Popover";
import { useBrowser } from "./use-browser";

export function loaderLabel(loader: LoaderFilter, t: (key: string) => string): string {
  return loader === "any" ? t("mods.loaderAny") : LOADER_NAMES[loader];
}

function Segmented<T extends string>({ items, value, onChange, testId }: { items: { id: T; label: string }[]; value: T; onChange(v: T): void; testId: string }) {
  return (
    <div className="glass-inset flex gap-1 p-1" data-testid={testId}>
      {items.map((item) => (
        <button
          key={item.id}
          type="button"
          aria-pressed={item.id === value}
          data-value={item.id}
          className={`rounded-lg px-3 py-1 text-sm font-semibold transition-colors ${item.id === value ? "bg-white/15 text-white shadow-soft" : "text-white/55 hover:bg-white/5 hover:text-white"}`}
          onClick={() => onChange(item.id)}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}

// Four equal tabs with a highlight that slides under the active one, measured from its box.
function TypeTabs() {
  const browser = useBrowser();
  const t = useT();
  const { type } = useStore(browser.state);
  const bar = useRef<HTMLDivElement>(null);
  const [box, setBox] = useState<{ left: number; width: number } | null>(null);
  useLayoutEffect(() => {
    const el = bar.current;
    if (!el) return;
    let frame = 0;
    const measure = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const active = el.querySelector<HTMLElement>("[aria-selected='true']");
        if (active) setBox({ left: active.offsetLeft, width: active.offsetWidth });
      });
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    window.addEventListener("resize", measure);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, [type]);
  return (
    <div ref={bar} role="tablist" className="glass-inset relative grid min-w-[22rem] flex-1 grid-cols-4 p-1" data-testid="mods-type-tabs">
      {box && <div className="absolute bottom-1 top-1 rounded-lg bg-white/15 shadow-soft transition-all duration-200" style={{ left: box.left, width: box.width }} />}
      {CONTENT_TYPES.map((c) => (
        <button
          key={c.type}
          role="tab"
          type="button"
          aria-selected={c.type === type}
          data-type={c.type}
          className={`relative z-10 rounded-lg px-2 py-1 text-sm font-semibold transition-colors ${c.type === type ? "text-white" : "text-white/60 hover:text-white"}`}
          onClick={() => browser.setType(c.type)}
        >
          {t(c.label)}
        </button>
      ))}
    </div>
  );
}

function VersionAndLoader() {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  const [confirming, setConfirming] = useState(false);
  return (
    <div className="flex items-center gap-2" data-testid="mods-version-filters" data-offered={s.gameVersions.join(" ")}>
      <span className="ui-caption">{t("mods.version")}</span>
      <MenuButton
        label={s.gameVersion || t("mods.loaderAny")}
        disabled={s.locked}
        chevron={!s.locked}
        canOpen={s.gameVersions.length > 0}
        title={s.locked ? t("mods.syncedHint") : undefined}
        className="min-w-[6.5rem]"
        testId="mods-version"
      >
        {(close) => (
          <>
            <MenuOption selected={!s.gameVersion} onClick={() => (browser.setGameVersion(""), close())}>
              {t("mods.loaderAny")}
            </MenuOption>
            {s.gameVersions.map((v) => (
              <MenuOption key={v} selected={v === s.gameVersion} onClick={() => (browser.setGameVersion(v), close())}>
                {v}
              </MenuOption>
            ))}
          </>
        )}
      </MenuButton>
      <MenuButton label={loaderLabel(s.loader, t)} disabled={s.locked} chevron={!s.locked} className="min-w-[6.5rem]" testId="mods-loader">
        {(close) =>
          LOADER_MENU.map((l) => (
            <MenuOption key={l} selected={l === s.loader} onClick={() => (browser.setLoader(l), close())}>
              {l === "any" ? t("mods.loaderAll") : LOADER_NAMES[l]}
            </MenuOption>
          ))
        }
      </MenuButton>
      {s.locked && s.instance && (
        <button type="button" className="rounded-lg px-2 py-1 text-xs font-semibold text-sky-200 hover:bg-white/10" data-testid="mods-unlock" onClick={() => setConfirming(true)}>
          {t("common.change")}
        </button>
      )}
      <UnlockConfirm open={confirming} onClose={() => setConfirming(false)} onConfirm={() => (browser.unlock(), setConfirming(false))} />
    </div>
  );
}

function UnlockConfirm({ open, onClose, onConfirm }: { open: boolean; onClose(): void; onConfirm(): void }) {
  const t = useT();
  return (
    <Modal
      open={open}
      onClose={onClose}
      closeLabel={t("common.close")}
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button variant="primary" onClick={onConfirm} data-testid="mods-unlock-confirm">
            {t("common.change")}
          </Button>
        </>
      }
    >
      <div className="ui-body">{t("mods.unlockConfirm")}</div>
    </Modal>
  );
}

export function Toolbar() {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  return (
    <div className="glass-toolbar flex flex-col gap-2 p-2" data-testid="mods-toolbar">
      <div className="flex flex-wrap items-center gap-2">
        <Segmented testId="mods-provider" items={PROVIDERS.map((p) => ({ id: p, label: t(`mods.provider.${p}`) }))} value={s.provider} onChange={(p) => browser.setProvider(p)} />
        <TypeTabs />
        <VersionAndLoader />
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <Segmented
          testId="mods-source"
          items={[
            { id: "catalog" as const, label: t("mods.source.catalog") },
            { id: "recent" as const, label: t("mods.source.recent") },
          ]}
          value={s.source}
          onChange={(v) => browser.setSource(v)}
        />
        {s.source === "recent" && (
          <button type="button" className="rounded-lg px-2 py-1 text-xs font-semibold text-white/60 hover:bg-white/10 hover:text-white" onClick={() => browser.clearRecent()} data-testid="mods-recent-clear">
            {t("mods.recent.clear")}
          </button>
        )}
        <div className="min-w-[12rem] flex-1">
          <TextInput value={s.search} placeholder={t("mods.searchPlaceholder")} clearLabel={t("common.clear")} onChange={(e) => browser.setSearch(e.target.value)} data-testid="mods-search" />
        </div>
        <div className="flex gap-1">
          {(["list", "grid"] as const).map((layout) => (
            <button
              key={layout}
              type="button"
              title={t(`mods.layout.${layout}`)}
              aria-pressed={s.layout === layout}
              data-testid={`mods-layout-${layout}`}
              className={`flex h-9 w-9 items-center justify-center rounded-xl ${s.layout === layout ? "bg-white" : "glass-control hover:bg-white/10"}`}
              onClick={() => browser.setLayout(layout)}
            >
              <img src={`/launcher-assets/${layout}${s.layout === layout ? "-black" : ""}.png`} alt="" className="h-4 w-4" />
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
