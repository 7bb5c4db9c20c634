#pragma once
// The answer of the version file check: how many files were looked at, missing and damaged.
#include <cstdint>

#include "json/record.hpp"

namespace services::game::version_types {

struct VersionIntegrityCheckResult {
  bool is_ok = true;  // nothing missing and nothing corrupted
  std::uint32_t checked_files = 0;
  std::uint32_t missing_files = 0;
  std::uint32_t corrupted_files = 0;

  bool operator==(const VersionIntegrityCheckResult&) const = default;
  static constexpr std::string_view json_name = "VersionIntegrityCheckResult";
  static constexpr auto json_fields() {
    using R = VersionIntegrityCheckResult;
    return std::tuple{json::field("is_ok", &R::is_ok),
                      json::field("checked_files", &R::checked_files),
                      json::field("missing_files", &R::missing_files),
                      json::field("corrupted_files", &R::corrupted_files)};
  }
};

}  // namespace services::game::version_types
