import type { ReactNode } from "react";
import { Check, ImageUp, Library, UserSearch } from "lucide-react";
import { findActiveMcSkin, toolError } from "../../state/skins/skin-library";
import type { SkinTools, ToolPopup } from "../../state/skins/skin-tools";
import { useStore } from "../../state/react";
import { Button } from "../Button";
import { Spinner } from "../Spinner";
import { TextInput } from "../TextInput";
import type { ToolTexts } from "./tool-texts";

function Status({ busy, text }: { busy?: boolean; text: string }) {
  return (
    <div className="flex items-center gap-2 py-2 text-sm text-white/60">
      {busy && <Spinner />}
      {text}
    </div>
  );
}

const Failure = ({ text }: { text: string }) => (
  <div className="rounded-lg bg-red-500/10 px-2.5 py-1.5 text-xs text-red-200" role="alert" data-testid="tool-error">
    {text}
  </div>
);

function UsernameTool({ tools, texts }: { tools: SkinTools; texts: ToolTexts["skinByUsername"] }) {
  const { username } = useStore(tools.state);
  return (
    <form
      className="flex flex-col gap-2"
      onSubmit={(e) => {
        e.preventDefault();
        void tools.applyUsername();
      }}
    >
      <div className="flex gap-2">
        <div className="min-w-0 flex-1">
          <TextInput value={username.text} placeholder={texts.placeholder} onChange={(e) => tools.setUsername(e.target.value)} disabled={username.applying} autoFocus data-testid="skin-username" />
        </div>
        <Button type="submit" size="sm" variant="primary" disabled={username.applying || !username.text.trim()}>
          {texts.apply}
        </Button>
      </div>
      {username.applying && <Status busy text={texts.loading} />}
      {username.failure !== null && <Failure text={toolError(username.failure, texts.error, texts.notFound, texts.busy)} />}
      {username.applied && (
        <div className="flex items-center justify-between gap-2 text-sm">
          <span className="truncate font-semibold text-emerald-300" data-testid="skin-username-applied">
            {username.applied}
          </span>
          <Button size="sm" variant="ghost" type="button" onClick={() => tools.resetUsername()}>
            {texts.reset}
          </Button>
        </div>
      )}
    </form>
  );
}

function UploadTool({ tools, texts }: { tools: SkinTools; texts: ToolTexts["skinUpload"] }) {
  const { upload } = useStore(tools.state);
  const name = upload.file?.split(/[\\/]/).pop();
  const model = (value: "classic" | "slim", label: string) => (
    <button
      type="button"
      role="radio"
      aria-checked={upload.variant === value}
      onClick={() => tools.setVariant(value)}
      className={`flex-1 rounded-lg px-3 py-1.5 text-xs font-semibold transition-colors ${upload.variant === value ? "accent-bg text-white" : "text-white/60 hover:bg-white/5 hover:text-white"}`}
    >
      {label}
    </button>
  );
  return (
    <div className="flex flex-col gap-2">
      <div role="radiogroup" className="glass-control flex gap-1 p-1">
        {model("classic", texts.standard)}
        {model("slim", texts.slim)}
      </div>
      <div className="flex items-center gap-2">
        <Button size="sm" onClick={() => void tools.pickFile()} disabled={upload.uploading} data-testid="skin-pick">
          {texts.pick}
        </Button>
        <span className="min-w-0 flex-1 truncate text-xs text-white/70" data-testid="skin-file">
          {name}
        </span>
      </div>
      <Button size="sm" variant="primary" disabled={!upload.file || upload.uploading} loading={upload.uploading} loadingLabel={texts.loading} onClick={() => void tools.upload()} data-testid="skin-upload">
        {texts.apply}
      </Button>
      {upload.failure !== null && <Failure text={toolError(upload.failure, texts.error)} />}
    </div>
  );
}

function LibraryTool({ tools, texts, modelTexts }: { tools: SkinTools; texts: ToolTexts["skinLibrary"]; modelTexts: ToolTexts["skinUpload"] }) {
  const { library, skinThumbs } = useStore(tools.state);
  if (library.status === "loading" && library.items.length === 0) return <Status busy text={texts.loading} />;
  if (library.status === "error")
    return (
      <div className="flex items-center justify-between gap-2 text-sm text-red-200">
        {texts.error}
        <button className="rounded-lg px-2 py-0.5 text-white/70 hover:bg-white/10" onClick={() => void tools.loadLibrary()} aria-label="↻">
          ↻
        </button>
      </div>
    );
  if (library.items.length === 0) return <Status text={texts.empty} />;
  return (
    <div className="flex flex-col gap-2">
      <div className="grid max-h-64 grid-cols-3 gap-2 overflow-y-auto">
        {library.items.map((skin) => (
          <button
            key={skin.id}
            disabled={library.choosing}
            onClick={() => void tools.selectSkin(skin.id)}
            className={`relative flex flex-col items-center gap-1 rounded-xl p-2 text-center transition-colors disabled:opacity-50 ${skin.state === "ACTIVE" ? "bg-white/10 ring-1 ring-emerald-400/60" : "hover:bg-white/5"}`}
            data-testid="library-skin"
          >
            <span className="flex h-14 w-14 items-center justify-center rounded-lg bg-black/30">
              {skinThumbs[skin.id] && <img src={skinThumbs[skin.id]} alt="" className="h-12 w-12 [image-rendering:pixelated]" />}
            </span>
            <span className="w-full truncate text-xs font-semibold">{skin.alias}</span>
            <span className="text-[10px] text-white/50">{skin.variant === "SLIM" ? modelTexts.slim : modelTexts.standard}</span>
            {skin.state === "ACTIVE" && <Check className="absolute right-1.5 top-1.5 h-3.5 w-3.5 text-emerald-300" />}
          </button>
        ))}
      </div>
      {library.failure !== null && <Failure text={toolError(library.failure, texts.error)} />}
    </div>
  );
}

// Bottom of the viewer: three tools, one pop-up open at a time above them.
export function AccountTools({ tools, texts }: { tools: SkinTools; texts: ToolTexts }) {
  const s = useStore(tools.state);
  const activeSkin = findActiveMcSkin(s.library.items);
  const tool = (id: ToolPopup, icon: ReactNode, title: string, dot: boolean) => (
    <button
      key={id}
      onClick={() => tools.togglePopup(id)}
      aria-expanded={s.popup === id}
      className={`relative flex min-w-0 flex-col items-center gap-1 rounded-xl px-1.5 py-1.5 text-center text-[11px] font-semibold leading-tight transition-colors ${s.popup === id ? "bg-white/15 text-white" : "text-white/70 hover:bg-white/10 hover:text-white"}`}
      data-testid={`tool-${id}`}
    >
      {icon}
      {title}
      {dot && <span className="absolute right-2 top-1.5 h-1.5 w-1.5 rounded-full bg-emerald-400" />}
    </button>
  );
  const popup =
    s.popup === "username" ? (
      <UsernameTool tools={tools} texts={texts.skinByUsername} />
    ) : s.popup === "upload" ? (
      <UploadTool tools={tools} texts={texts.skinUpload} />
    ) : s.popup === "library" ? (
      <LibraryTool tools={tools} texts={texts.skinLibrary} modelTexts={texts.skinUpload} />
    ) : null;
  const title = s.popup === "username" ? texts.skinByUsername.title : s.popup === "upload" ? texts.skinUpload.title : texts.skinLibrary.title;
  return (
    <div className="absolute inset-x-3 bottom-3 z-20 flex flex-col gap-2" data-skin-tools>
      {popup && (
        <div className="w-full rounded-2xl border border-white/10 bg-[#0c0f17] p-3 shadow-soft" data-testid="tool-popover">
          <div className="mb-2 flex items-baseline justify-between gap-2">
            <span className="ui-section">{title}</span>
            {s.popup === "library" && activeSkin && <span className="truncate text-xs text-white/50">{activeSkin.alias}</span>}
          </div>
          {popup}
        </div>
      )}
      <div className="glass-toolbar grid w-full grid-cols-3 gap-1 p-1">
        {tool("username", <UserSearch className="h-4 w-4" />, texts.skinByUsername.title, s.username.applied !== null)}
        {tool("upload", <ImageUp className="h-4 w-4" />, texts.skinUpload.title, false)}
        {tool("library", <Library className="h-4 w-4" />, texts.skinLibrary.title, activeSkin !== null)}
      </div>
    </div>
  );
}
