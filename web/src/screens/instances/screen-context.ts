import { createContext, useContext } from "react";
import type { CreateInstance } from "../../state/instances-screen/create";
import type { InstanceDetail } from "../../state/instances-screen/detail";
import type { ImportInstance } from "../../state/instances-screen/import";
import type { InstancesScreen } from "../../state/instances-screen/screen";

export interface ScreenParts {
  screen: InstancesScreen;
  create: CreateInstance;
  importer: ImportInstance;
  detail: InstanceDetail;
}

export const ScreenContext = createContext<ScreenParts | null>(null);

export function useScreen(): ScreenParts {
  const parts = useContext(ScreenContext);
  if (!parts) throw new Error("the instances screen's parts are missing");
  return parts;
}
