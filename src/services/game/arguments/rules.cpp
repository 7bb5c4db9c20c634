/*
 * Decides which entries of a version's argument list apply to this launch and flattens them into
 * plain texts, keeping their order. resolve_arguments tests each guarded entry's rules through
 * arg_rule_matches, which needs both the operating system and the features to fit, and
 * append_value then unpacks the value.
 */
#include "services/game/arguments/rules.hpp"

#include "services/game/library_rules.hpp"

namespace services::game::arguments {

namespace {

bool features_match(const std::optional<nlohmann::json>& features, const LaunchFeatures& launch) {
  // Without a features object there is no feature condition, and the rule rests on its os part
  // alone.
  if (!features || !features->is_object()) return true;
  for (const auto& [key, wanted] : features->items()) {
    // A wanted value that is not a boolean is passed over and does not make the rule fail.
    if (!wanted.is_boolean()) continue;
    if (wanted.get<bool>() != feature_value(launch, key)) return false;
  }
  return true;
}

void append_value(const nlohmann::json& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    out.push_back(value.get<std::string>());
    return;
  }
  if (!value.is_array()) return;
  for (const auto& item : value)
    if (item.is_string()) out.push_back(item.get<std::string>());
}

}  // namespace

bool arg_rule_matches(const ArgRule& rule, const LaunchFeatures& features,
                      const platform::Host& host) {
  if (rule.os && !library_rules::os_rule_matches(*rule.os, host)) return false;
  return features_match(rule.features, features);
}

std::vector<std::string> resolve_arguments(const std::vector<ArgumentValue>& entries,
                                           const LaunchFeatures& features,
                                           const platform::Host& host) {
  std::vector<std::string> out;
  for (const ArgumentValue& entry : entries) {
    if (const std::string* plain = entry.as_plain()) {
      out.push_back(*plain);
      continue;
    }
    const auto& guarded = *entry.as_with_rules();
    bool allowed = false;
    bool dropped = false;
    // A matching "disallow" wins wherever it stands: a general "allow" plus a "disallow" for macOS
    // adds nothing there. If no rule matches, allowed stays false and the entry is left out.
    for (const ArgRule& rule : guarded.rules) {
      if (!arg_rule_matches(rule, features, host)) continue;
      if (rule.action == "allow") {
        allowed = true;
      } else if (rule.action == "disallow") {
        dropped = true;
        break;
      }
    }
    if (allowed && !dropped) append_value(guarded.value, out);
  }
  return out;
}

}  // namespace services::game::arguments
