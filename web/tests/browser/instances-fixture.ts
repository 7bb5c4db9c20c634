// Answers for the instances screen on top of the main road's.
import { ok } from "./harness";
import { baseAnswers, PROFILES, VERSIONS } from "./fixture";

export function instanceAnswers(overrides: Record<string, unknown> = {}) {
  return baseAnswers({
    get_profiles: ok(PROFILES),
    set_selected_profile: ok(null),
    fetch_all_versions: ok(VERSIONS),
    list_profile_items: ok([]),
    resolve_profile_item_metadata: ok([]),
    check_profile_content_updates: ok([]),
    "plugin:window|scale_factor": ok(1),
    ...overrides,
  });
}

