/*
 * Picks a Java runtime from the numbers of a release by testing thresholds from the newest down,
 * so the order of the tests matters. The two functions differ in where Java 21 begins.
 */
#include "services/game/runtime/launch_prep/java_choice.hpp"

#include <algorithm>

#include "services/game/runtime/launch_prep/release_version.hpp"

namespace services::game::runtime::launch_prep {
namespace {

KnownRuntime known(std::uint8_t major) {
  // The result is dereferenced without a check, so every major passed here must be in
  // KNOWN_RUNTIMES.
  return *std::ranges::find(java_runtime::KNOWN_RUNTIMES, major, &KnownRuntime::major);
}

}  // namespace

KnownRuntime fallback_java_runtime_for_mc_version(std::string_view version_id) {
  const ReleaseParts p = parse_release_version_parts(version_id);
  if (p.first >= 26) return known(25);
  // 1.20.4 fails all three tests and falls through to 17, while 1.20.5 passes the last one.
  if (p.first >= 2 || (p.first == 1 && p.second >= 21) ||
      (p.first == 1 && p.second == 20 && p.third >= 5))
    return known(21);
  if (p.first == 1 && p.second >= 17) return known(17);
  return known(8);
}

KnownRuntime forge_java_runtime_for_mc_version(std::string_view version_id) {
  const ReleaseParts p = parse_release_version_parts(version_id);
  if (p.first >= 26) return known(25);
  // Must come before the next test, which would also accept 1.21 and give 17.
  if (p.first == 1 && p.second >= 21) return known(21);
  if (p.first >= 2 || (p.first == 1 && p.second >= 17)) return known(17);
  return known(8);
}

}  // namespace services::game::runtime::launch_prep
