// A glass panel with one of three paddings: sm 12 px, md 16 px, lg 20 px.
import type { HTMLAttributes } from "react";

const PADDING = { sm: "p-3", md: "p-4", lg: "p-5" } as const;

export interface PanelProps extends HTMLAttributes<HTMLElement> {
  padding?: keyof typeof PADDING;
  as?: "div" | "section";
}

export function Panel({ padding = "md", as: Tag = "div", className = "", ...rest }: PanelProps) {
  return <Tag {...rest} className={`glass-panel ${PADDING[padding]} ${className}`} />;
}
