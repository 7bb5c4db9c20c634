import { Check, Shirt } from "lucide-react";
import { findActiveCape } from "../../state/skins/skin-library";
import type { SkinTools } from "../../state/skins/skin-tools";
import { useStore } from "../../state/react";
import { Spinner } from "../Spinner";
import type { ToolTexts } from "./tool-texts";

// Top right of the viewer: the account's capes, "no cape" first.
export function CapePicker({ tools, texts }: { tools: SkinTools; texts: ToolTexts["cape"] }) {
  const { capes, capeOpen, capeThumbs } = useStore(tools.state);
  const active = findActiveCape(capes.items);
  const entry = (id: string | null, label: string, selected: boolean, thumb?: string) => (
    <button
      key={id ?? "none"}
      disabled={capes.choosing}
      onClick={() => void tools.chooseCape(id)}
      className={`flex w-full items-center gap-2.5 rounded-xl px-2 py-1.5 text-left text-sm transition-colors disabled:opacity-50 ${selected ? "bg-white/10" : "hover:bg-white/5"}`}
      data-testid="cape-option"
    >
      <span className="flex h-8 w-14 shrink-0 items-center justify-center overflow-hidden rounded-md bg-[#0a0a0f] ring-1 ring-white/10">
        {thumb ? <img src={thumb} alt="" className="h-8 w-14 [image-rendering:pixelated]" /> : <Shirt className="h-3.5 w-3.5 text-white/30" />}
      </span>
      <span className="min-w-0 flex-1 truncate">{label}</span>
      {selected && <Check className="h-4 w-4 text-emerald-300" />}
    </button>
  );
  return (
    <div className="absolute right-3 top-3 z-20" data-cape-picker>
      <button className="glass-chip flex items-center gap-2 px-3 py-1.5 text-xs font-semibold" onClick={() => tools.toggleCapes()} aria-expanded={capeOpen} data-testid="cape-button">
        <Shirt className="h-3.5 w-3.5" />
        {texts.title}
        {active && <span className="h-1.5 w-1.5 rounded-full bg-emerald-400" data-testid="cape-dot" />}
      </button>
      {capeOpen && (
        <div className="absolute right-0 top-10 w-64 rounded-2xl border border-white/10 bg-[#0c0f17] p-2 shadow-soft" data-testid="cape-popover">
          <div className="flex items-center justify-between px-2 pb-1.5 pt-1">
            <span className="ui-section truncate">{active?.alias || texts.none}</span>
            {capes.choosing && <span className="text-xs text-white/60">…</span>}
          </div>
          {capes.status === "loading" || capes.status === "idle" ? (
            <div className="flex items-center gap-2 px-2 py-3 text-sm text-white/60">
              <Spinner /> {texts.loading}
            </div>
          ) : capes.status === "error" ? (
            <div className="flex items-center justify-between gap-2 px-2 py-3 text-sm text-red-200">
              {texts.error}
              <button className="rounded-lg px-2 py-0.5 text-white/70 hover:bg-white/10" onClick={() => void tools.loadCapes()} aria-label="↻">
                ↻
              </button>
            </div>
          ) : (
            <div className="flex max-h-72 flex-col gap-0.5 overflow-y-auto">
              {entry(null, texts.none, !active)}
              {capes.items.length === 0 && <div className="ui-meta px-2 py-2">{texts.empty}</div>}
              {capes.items.map((c) => entry(c.id, c.alias, c.state === "ACTIVE", capeThumbs[c.id]))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}

