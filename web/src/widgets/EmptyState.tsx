import type { ReactNode } from "react";

export interface EmptyStateProps {
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  compact?: boolean;
}

export function EmptyState({ icon, title, description, action, compact }: EmptyStateProps) {
  return (
    <div className={`glass-inset flex flex-col items-center justify-center text-center ${compact ? "gap-2 p-5" : "gap-3 p-10"}`} data-testid="empty-state">
      {icon && <div className="glass-control flex h-14 w-14 items-center justify-center">{icon}</div>}
      <div className="ui-title">{title}</div>
      {description && <div className="ui-subtitle max-w-md">{description}</div>}
      {action && <div className="mt-2 flex gap-2">{action}</div>}
    </div>
  );
}
