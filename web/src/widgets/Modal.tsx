import { createPortal } from "react-dom";
import { useId, useRef, type ReactNode } from "react";
import { X } from "lucide-react";
import { CLOSE_MARK, FOOTER_MARK, useModalFocus } from "./modal-focus";
import { useWidgetText } from "./widget-language";

export interface ModalProps {
  open: boolean;
  title?: ReactNode;
  subtitle?: ReactNode;
  onClose(): void;
  footer?: ReactNode;
  closeDisabled?: boolean;
  closeLabel?: string;
  widthClass?: string;
  children?: ReactNode;
}

// Every dialog of the page over a dimmed window; it holds the keyboard while open (modal-focus).
export function Modal({ open, title, subtitle, onClose, footer, closeDisabled, closeLabel, widthClass = "w-[min(96vw,26rem)]", children }: ModalProps) {
  const close = useWidgetText("common.close");
  closeLabel ??= close;
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useModalFocus(panel, open, () => !closeDisabled && onClose());
  if (!open) return null;
  return createPortal(
    <div className="glass-overlay fixed inset-0 z-50 flex items-center justify-center" data-no-drag onMouseDown={(e) => e.target === e.currentTarget && !closeDisabled && onClose()}>
      <div ref={panel} role="dialog" aria-modal="true" aria-labelledby={title ? titleId : undefined} tabIndex={-1} className={`glass-modal flex max-h-[min(90vh,40rem)] flex-col outline-none ${widthClass}`}>
        <div className="flex items-start justify-between gap-3 px-5 pt-5">
          <div>
            {title && (
              <div className="ui-title" id={titleId}>
                {title}
              </div>
            )}
            {subtitle && <div className="ui-subtitle">{subtitle}</div>}
          </div>
          <button aria-label={closeLabel} title={closeLabel} disabled={closeDisabled} className="focus-ring rounded-lg p-1 text-white/60 hover:bg-white/10 hover:text-white" onClick={onClose} {...{ [CLOSE_MARK]: "" }}>
            <X className="h-4 w-4" />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
        {footer && (
          <div className="flex justify-end gap-2 border-t border-white/10 px-5 py-3" {...{ [FOOTER_MARK]: "" }}>
            {footer}
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}
