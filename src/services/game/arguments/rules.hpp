#pragma once
// Turns the `jvm` or `game` argument list of a version description into plain texts for one
// host and one set of launch features.
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "services/game/arguments/features.hpp"
#include "services/game/version_types/arguments.hpp"

namespace services::game::arguments {

using version_types::ArgRule;
using version_types::ArgumentValue;

// Whether one rule's os and features conditions hold.
bool arg_rule_matches(const ArgRule& rule, const LaunchFeatures& features,
                      const platform::Host& host);

// Plain entries are copied; a guarded entry contributes its value (a text, or the texts of a
// list) when some matching rule allows it and no matching rule disallows it. An entry without
// rules contributes nothing.
std::vector<std::string> resolve_arguments(const std::vector<ArgumentValue>& entries,
                                           const LaunchFeatures& features,
                                           const platform::Host& host);

}  // namespace services::game::arguments
