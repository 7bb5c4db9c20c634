#pragma once
// The argument templates of a version description, also carried by a loader profile. An
// element of an argument list is a plain string or an object whose rules decide whether its
// value is added; the element has no tag, its JSON type tells the form.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"

namespace services::game::version_types {

// An operating-system condition of an argument rule or a library rule.
struct OsRule {
  std::optional<std::string> name;
  std::optional<std::string> arch;

  bool operator==(const OsRule&) const = default;
  static constexpr std::string_view json_name = "OsRule";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &OsRule::name), json::field("arch", &OsRule::arch)};
  }
};

struct ArgRule {
  std::string action;  // "allow" or "disallow"; an argument rule may leave it out
  std::optional<OsRule> os;
  std::optional<nlohmann::json> features;  // held as read, interpreted by the launch

  bool operator==(const ArgRule&) const = default;
  static constexpr std::string_view json_name = "ArgRule";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("action", &ArgRule::action), json::field("os", &ArgRule::os),
                      json::field("features", &ArgRule::features)};
  }
};

// The object form: `value` (a text or a list of texts, held as read) is added where `rules` allow.
struct ArgumentWithRules {
  std::vector<ArgRule> rules;
  nlohmann::json value;

  bool operator==(const ArgumentWithRules&) const = default;
  static constexpr std::string_view json_name = "ArgumentWithRules";
  static constexpr auto json_fields() {
    return std::tuple{json::field("rules", &ArgumentWithRules::rules),
                      json::field("value", &ArgumentWithRules::value)};
  }
};

struct ArgumentValue {
  std::variant<std::string, ArgumentWithRules> form;

  static ArgumentValue plain(std::string text) { return {std::move(text)}; }
  static ArgumentValue with_rules(ArgumentWithRules guarded) { return {std::move(guarded)}; }
  // The template text of a plain element, or null.
  const std::string* as_plain() const { return std::get_if<std::string>(&form); }
  // The rule-guarded object, or null.
  const ArgumentWithRules* as_with_rules() const { return std::get_if<ArgumentWithRules>(&form); }

  bool operator==(const ArgumentValue&) const = default;
};

struct VersionArguments {
  std::vector<ArgumentValue> jvm;
  std::vector<ArgumentValue> game;

  bool operator==(const VersionArguments&) const = default;
  static constexpr std::string_view json_name = "VersionArguments";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("jvm", &VersionArguments::jvm),
                      json::defaulted("game", &VersionArguments::game)};
  }
};

}  // namespace services::game::version_types

// A string is the plain form, an object the guarded form; anything else, or an object that does
// not read as the guarded form, fails with one message that does not say why.
template <>
struct json::Codec<services::game::version_types::ArgumentValue> {
  static std::string_view expected() { return "ArgumentValue"; }
  static void read(Reader& r, services::game::version_types::ArgumentValue& out);
  static Document write(const services::game::version_types::ArgumentValue& v);
};
