#pragma once
// Which Mojang Java runtime a game version runs on when its version JSON names none.
#include <string_view>

#include "java_runtime/known_runtimes.hpp"

namespace services::game::runtime::launch_prep {

using java_runtime::KnownRuntime;

// 26+ → 25; 1.20.5+ (and 2.x to 25.x) → 21; 1.17+ → 17; anything else → 8.
KnownRuntime fallback_java_runtime_for_mc_version(std::string_view version_id);

// The Forge installer and Forge launches: 26+ → 25; 1.21+ → 21; 1.17+ and 2.x to 25.x → 17
// (so 1.20.5 and 1.20.6 stay on 17); anything else → 8.
KnownRuntime forge_java_runtime_for_mc_version(std::string_view version_id);

}  // namespace services::game::runtime::launch_prep
