import { useEffect, useRef, useState } from "react";
import { ChevronDown } from "lucide-react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { LOADER_NAMES } from "../../state/play/catalogue";
import { useStore } from "../../state/react";
import type { Loader } from "../../bridge/records";

const MENU_ORDER: Loader[] = ["vanilla", "fabric", "forge", "quilt", "neoforge"];

export function LoaderPicker() {
  const launcher = useLauncher();
  const t = useT();
  const { loader } = useStore(launcher.play);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => !box.current?.contains(e.target as Node) && setOpen(false);
    window.addEventListener("pointerdown", onDown);
    return () => window.removeEventListener("pointerdown", onDown);
  }, [open]);
  return (
    <div className="relative w-44" ref={box}>
      <div className="ui-caption mb-1">{t("play.loader.label")}</div>
      <button className="glass-control flex w-full items-center justify-between px-3 py-2.5 text-sm font-semibold" data-testid="loader-picker" onClick={() => setOpen(!open)}>
        {LOADER_NAMES[loader]}
        <ChevronDown className="h-4 w-4 text-white/50" />
      </button>
      {open && (
        <div className="glass-popover absolute bottom-full right-0 z-40 mb-2 w-44 p-1.5">
          {MENU_ORDER.map((l) => (
            <button
              key={l}
              className={`w-full rounded-lg px-2.5 py-1.5 text-left text-sm ${l === loader ? "bg-white/15" : "hover:bg-white/5"}`}
              onClick={() => {
                setOpen(false);
                launcher.setLoader(l);
              }}
            >
              {LOADER_NAMES[l]}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
