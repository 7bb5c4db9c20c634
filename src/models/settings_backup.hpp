#pragma once
// The settings backup file: launcher settings, Java settings and the page's sidebar order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "models/java.hpp"
#include "models/settings.hpp"

namespace models::settings_backup {

struct LauncherSettingsBackupV1 {
  std::uint32_t format_version = 1;  // any value is accepted on reading
  std::uint64_t exported_at_ms = 0;
  models::settings::Settings settings;
  models::java::JavaSettings java_settings;
  std::optional<std::vector<std::string>> sidebar_order;

  static constexpr std::string_view json_name = "LauncherSettingsBackupV1";
  static constexpr auto json_fields() {
    using B = LauncherSettingsBackupV1;
    return std::tuple{json::field("format_version", &B::format_version),
                      json::field("exported_at_ms", &B::exported_at_ms),
                      json::field("settings", &B::settings),
                      json::field("java_settings", &B::java_settings),
                      json::field("sidebar_order", &B::sidebar_order)};
  }
};

}  // namespace models::settings_backup
