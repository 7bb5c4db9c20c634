import { useEffect, useMemo, useRef, useState, type PointerEvent } from "react";
import { open as openDialog } from "../../bridge/dialog";
import { useLauncher } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { DEFAULT_SKIN, type Appearance } from "../../state/skins/appearance";
import { initialAvatar } from "../../state/skins/initial-avatar";
import { skinSource } from "../../state/skins/skin-source";
import { SkinTools } from "../../state/skins/skin-tools";
import { AccountTools } from "./AccountTools";
import { CapePicker } from "./CapePicker";
import { DEFAULT_TOOL_TEXTS, type ToolTexts } from "./tool-texts";
import type { Viewer3d } from "./viewer-3d";

export interface SkinViewerProps {
  profile: Appearance;
  username: string;
  showTools: boolean;
  onSettings?: () => void;
  settingsTitle?: string;
  texts?: ToolTexts;
  // The panel's frame and height; the accounts screen's fills its column.
  frameClassName?: string;
}

// "model" once the viewer runs; "head" without WebGL, after a lost context or a failed bundle.
type Mode = "starting" | "model" | "head";

const clamp = (v: number) => Math.max(-1, Math.min(1, v));

export function SkinViewer({ profile, username, showTools, onSettings, settingsTitle, texts = DEFAULT_TOOL_TEXTS, frameClassName = "glass-panel h-full min-h-[360px]" }: SkinViewerProps) {
  const launcher = useLauncher();
  const panel = useRef<HTMLDivElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const viewer = useRef<Viewer3d | null>(null);
  const [mode, setMode] = useState<Mode>("starting");
  const [head, setHead] = useState<string | null>(null);
  // Whether the model wears the skin of the current inputs yet, and the canvas's size ("640x480")
  // in the last frame drawn with the skin it wears (tests and screenshots wait on both).
  const [skinShown, setSkinShown] = useState(false);
  const [drawnSize, setDrawnSize] = useState<string | null>(null);
  const tools = useMemo(
    () =>
      new SkinTools({
        call: launcher.deps.call,
        raster: launcher.raster,
        pickPng: async () => {
          const chosen = await openDialog({ multiple: false, filters: [{ name: "PNG skin", extensions: ["png"] }] });
          return typeof chosen === "string" ? chosen : null;
        },
      }),
    [launcher],
  );
  const { override, cape } = useStore(tools.state);
  const { nickname, ely_username, ely_uuid, mc_uuid } = profile;

  // Set-up once: the 3D bundle, the viewer inside a guard, and its size following the area.
  useEffect(() => {
    let live = true;
    let observer: ResizeObserver | null = null;
    const stop = () => {
      observer?.disconnect();
      viewer.current?.dispose();
      viewer.current = null;
    };
    import("./viewer-3d")
      .then(({ createViewer3d }) => {
        if (!live || !area.current) return;
        const box = area.current;
        try {
          viewer.current = createViewer3d(
            box,
            () => {
              stop();
              if (live) setMode("head");
            },
            (width, height) => {
              if (live) setDrawnSize(`${width}x${height}`);
            },
          );
        } catch (error) {
          launcher.deps.log("Не удалось создать 3D-просмотр скина:", error);
          setMode("head");
          return;
        }
        observer = new ResizeObserver(() => viewer.current?.resize(box.clientWidth, box.clientHeight));
        observer.observe(box);
        setMode("model");
      })
      .catch((error) => {
        launcher.deps.log("Не удалось загрузить 3D-просмотр скина:", error);
        if (live) setMode("head");
      });
    return () => {
      live = false;
      stop();
      tools.dispose();
    };
  }, [launcher, tools]);

  useEffect(() => tools.reset(showTools && !!mc_uuid?.trim()), [tools, showTools, mc_uuid]);

  // The skin: the tools' override, else the skin source; the default skin when it fails. An
  // answer for earlier inputs is dropped and its object URL revoked.
  useEffect(() => {
    if (mode !== "model") return;
    let live = true;
    const { raster } = launcher;
    setSkinShown(false);
    const show = async (url: string) => {
      const bitmap = await raster.bitmap(await raster.fetchPng(url, "Skin"));
      if (!live || !viewer.current) return bitmap.close();
      setDrawnSize(null);
      viewer.current.showSkin(bitmap);
      bitmap.close();
      setSkinShown(true);
    };
    void (async () => {
      let url: string = DEFAULT_SKIN;
      try {
        url = override ?? (await skinSource({ nickname, ely_username, ely_uuid, mc_uuid }, launcher.skins));
      } catch (error) {
        launcher.deps.log("skin source failed", error);
      }
      try {
        if (live) await show(url);
      } catch (error) {
        launcher.deps.log("skin load failed", error);
        if (live) await show(DEFAULT_SKIN).catch(() => {});
      } finally {
        if (url.startsWith("blob:")) raster.revoke(url);
      }
    })();
    return () => {
      live = false;
    };
  }, [mode, launcher, override, nickname, ely_username, ely_uuid, mc_uuid, username]);

  useEffect(() => {
    if (mode !== "model") return;
    let live = true;
    const { raster } = launcher;
    if (!cape) viewer.current?.showCape(null);
    else
      raster
        .fetchPng(cape, "Cape")
        .then((png) => raster.bitmap(png))
        .then((bitmap) => {
          if (live) viewer.current?.showCape(bitmap);
          bitmap.close();
        })
        .catch(() => live && viewer.current?.showCape(null));
    return () => {
      live = false;
    };
  }, [mode, launcher, cape]);

  // Without a viewer the panel shows the head of the skin the viewer would show.
  useEffect(() => {
    if (mode !== "head") return;
    let live = true;
    const profile = { nickname, ely_username, ely_uuid, mc_uuid };
    const fallback = initialAvatar(username);
    void (async () => {
      let src: string;
      let url: string | null = null;
      try {
        url = override ?? (await skinSource(profile, launcher.skins));
        src = await launcher.heads.headOfSkinUrl(url, 64);
      } catch {
        src = await launcher.heads.profileHead(profile, fallback, 64);
      } finally {
        if (url?.startsWith("blob:")) launcher.raster.revoke(url);
      }
      if (live) setHead(src);
    })();
    return () => {
      live = false;
    };
  }, [mode, launcher, override, username, nickname, ely_username, ely_uuid, mc_uuid]);

  // A press outside the tools closes their pop-ups, outside the panel the cape picker; Escape
  // closes the pop-ups first.
  useEffect(() => {
    const onDown = (e: globalThis.PointerEvent) => {
      const target = e.target as Element | null;
      if (!target?.closest("[data-skin-tools]")) tools.closePopups();
      if (!panel.current?.contains(target)) tools.closeCapes();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && tools.escape()) e.preventDefault();
    };
    window.addEventListener("pointerdown", onDown);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onDown);
      window.removeEventListener("keydown", onKey);
    };
  }, [tools]);

  const onMove = (e: PointerEvent<HTMLDivElement>) => {
    const rect = area.current?.getBoundingClientRect();
    if (!rect || rect.width === 0 || rect.height === 0) return;
    viewer.current?.point(clamp(((e.clientX - rect.left) / rect.width) * 2 - 1), clamp(((e.clientY - rect.top) / rect.height) * 2 - 1));
  };
  const toolsShown = showTools && !!mc_uuid?.trim();
  return (
    <div ref={panel} className={`relative overflow-hidden ${frameClassName}`} onPointerMove={onMove} onPointerLeave={() => viewer.current?.point(0, 0)} data-testid="skin-viewer" data-mode={mode} data-skin={(mode === "model" ? skinShown : !!head) ? "shown" : "pending"} data-drawn={mode === "model" ? (drawnSize ?? undefined) : undefined}>
      <div ref={area} className={`absolute inset-x-0 top-0 [&>canvas]:absolute [&>canvas]:left-0 [&>canvas]:top-0 ${toolsShown ? "bottom-20" : "bottom-0"}`} data-testid="skin-viewer-area" />
      {mode === "head" && head && (
        <div className="absolute inset-0 flex items-center justify-center">
          <img src={head} alt="" className="h-40 w-40 rounded-3xl shadow-soft ring-2 ring-white/15 [image-rendering:pixelated]" data-testid="skin-viewer-head" />
        </div>
      )}
      {onSettings && (
        <button className="glass-chip absolute left-3 top-3 z-20 p-2" title={settingsTitle} aria-label={settingsTitle} onClick={onSettings} data-testid="skin-viewer-settings">
          <img src="/launcher-assets/settings.png" alt="" className="h-4 w-4" />
        </button>
      )}
      {toolsShown && <CapePicker tools={tools} texts={texts.cape} />}
      {toolsShown && <AccountTools tools={tools} texts={texts} />}
    </div>
  );
}
