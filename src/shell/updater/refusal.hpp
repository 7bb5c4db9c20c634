#pragma once
// The last package refused as not genuine, kept beside the packages: an automatic install does
// not fetch the same package again at every start. A release with another package (a newer
// version, a new address or signature) is not the refused one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "shell/updater/release_manifest.hpp"

namespace shell::updater {

struct RefusedPackage {
  std::string version;
  std::string url;
  std::string signature;
  std::string reason;

  static constexpr std::string_view json_name = "RefusedPackage";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version", &RefusedPackage::version),
                      json::field("url", &RefusedPackage::url),
                      json::field("signature", &RefusedPackage::signature),
                      json::field("reason", &RefusedPackage::reason)};
  }
};

inline constexpr std::string_view REFUSAL_FILE = "refused-package.json";

// Why this release's package was refused before; none when it was not (or nothing is readable).
std::optional<std::string> refusal_of(const std::filesystem::path& folder, const Release& release);
// Remembers the refusal in place of any earlier one; a failure to write is left unsaid (the
// package is then only fetched once more).
void remember_refusal(const std::filesystem::path& folder, const Release& release,
                      std::string_view reason);
// Forgets a refusal of this release, once its package verified after all.
void forget_refusal(const std::filesystem::path& folder, const Release& release);

}  // namespace shell::updater
