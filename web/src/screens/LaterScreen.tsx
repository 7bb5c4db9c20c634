import { Construction } from "lucide-react";
import { useT } from "../shell/launcher-context";
import { tabLabelKey } from "../shell/Sidebar";
import type { Tab } from "../state/navigation";
import { EmptyState } from "../widgets/EmptyState";

// A tab whose screen is not part of the launcher yet: its title over the empty state.
export function LaterScreen({ tab }: { tab: Tab }) {
  const t = useT();
  const title = t(tabLabelKey(tab));
  return (
    <div className="flex h-full flex-col gap-4" data-testid={`screen-${tab}`}>
      <h1 className="ui-title">{title}</h1>
      <EmptyState icon={<Construction className="h-6 w-6 text-white/60" />} title={title} />
    </div>
  );
}
