// A password field with a button that shows or hides what was typed.
import { Eye, EyeOff } from "lucide-react";
import { useState, type ComponentProps } from "react";

export function PasswordField({ showLabel, hideLabel, ...props }: ComponentProps<"input"> & { showLabel: string; hideLabel: string }) {
  const [shown, setShown] = useState(false);
  return (
    <div className="relative">
      <input {...props} type={shown ? "text" : "password"} className="glass-control w-full px-3 py-2 pr-10 text-sm text-white outline-none placeholder:text-white/35 focus:border-white/25" />
      <button type="button" tabIndex={-1} title={shown ? hideLabel : showLabel} aria-label={shown ? hideLabel : showLabel} className="absolute right-2 top-1/2 -translate-y-1/2 rounded p-1 text-white/50 hover:text-white" onClick={() => setShown((v) => !v)}>
        {shown ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
      </button>
    </div>
  );
}
