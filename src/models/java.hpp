/*
 * Describes Java settings and check results as plain structs that expose json_name and a
 * json_fields() tuple pairing each key with a member pointer. The generic JSON code works from
 * that tuple, so the structs hold no parsing code of their own. JavaSettings also has its own pair
 * of functions: text comes in through read_java_settings and goes out through
 * write_java_settings_pretty.
 */
#pragma once
// The Java choice and JVM options (launcher-wide java-settings.json and per instance), and the
// Java records that only travel to the page.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace models::java {

struct JavaSettings {
  // The flag is separate from the jvm_args text, so switching it off leaves the stored text in
  // place.
  bool use_custom_jvm_args = false;
  std::optional<std::string> java_path;
  std::optional<std::string> xms;
  std::optional<std::string> xmx;
  std::optional<std::string> jvm_args;
  // A missing key means "balanced"; an explicit null stays null.
  std::optional<std::string> preset = "balanced";
  bool prefer_ipv6_network = false;

  // Compares member by member, so a preset of none differs from "balanced".
  bool operator==(const JavaSettings&) const = default;

  static constexpr std::string_view json_name = "JavaSettings";
  static constexpr auto json_fields() {
    using J = JavaSettings;
    // json::defaulted marks keys whose member initializer stands in when the key is missing: {}
    // gives preset "balanced" and both flags false, while {"preset": null} gives no preset.
    return std::tuple{json::defaulted("use_custom_jvm_args", &J::use_custom_jvm_args),
                      json::field("java_path", &J::java_path),
                      json::field("xms", &J::xms),
                      json::field("xmx", &J::xmx),
                      json::field("jvm_args", &J::jvm_args),
                      json::defaulted("preset", &J::preset),
                      json::defaulted("prefer_ipv6_network", &J::prefer_ipv6_network)};
  }
};

// On failure the result holds an error text and no record, so test it before dereferencing.
std::expected<JavaSettings, std::string> read_java_settings(std::string_view text);
std::string write_java_settings_pretty(const JavaSettings& j);

// One Java runtime found on the machine or installed by the launcher.
struct JavaRuntimeInfo {
  std::string path;
  std::string version;
  std::string source;  // "JAVA_HOME", "PATH" or "Mojang runtime"

  static constexpr std::string_view json_name = "JavaRuntimeInfo";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &JavaRuntimeInfo::path),
                      json::field("version", &JavaRuntimeInfo::version),
                      json::field("source", &JavaRuntimeInfo::source)};
  }
};

struct JavaArgsValidationResult {
  // Starts false, so a result that was not filled in does not read as a pass. It is stored
  // separately and is not computed from errors.
  bool ok = false;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::string output;

  static constexpr std::string_view json_name = "JavaArgsValidationResult";
  static constexpr auto json_fields() {
    using R = JavaArgsValidationResult;
    return std::tuple{json::field("ok", &R::ok), json::field("warnings", &R::warnings),
                      json::field("errors", &R::errors), json::field("output", &R::output)};
  }
};

struct JavaIntegrityCheckResult {
  bool is_ok = false;
  std::uint32_t checked_files = 0;
  std::uint32_t missing_files = 0;
  std::uint32_t corrupted_files = 0;
  std::uint32_t runtimes_checked = 0;

  static constexpr std::string_view json_name = "JavaIntegrityCheckResult";
  static constexpr auto json_fields() {
    using R = JavaIntegrityCheckResult;
    return std::tuple{json::field("is_ok", &R::is_ok),
                      json::field("checked_files", &R::checked_files),
                      json::field("missing_files", &R::missing_files),
                      json::field("corrupted_files", &R::corrupted_files),
                      json::field("runtimes_checked", &R::runtimes_checked)};
  }
};

}  // namespace models::java
