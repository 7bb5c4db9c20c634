// An instance of another launcher as the scan lists it: a Fabric 1.20.1 pack without an icon.
import type { ImportableInstance } from "../src/bridge/records";

export const importable = (launcher_type: ImportableInstance["launcher_type"], path: string, display_name: string): ImportableInstance => ({
  id: path,
  launcher_type,
  path,
  display_name,
  loader: "fabric",
  game_version: "1.20.1",
  icon_path: null,
  icon_data_uri: null,
});
