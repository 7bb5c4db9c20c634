#pragma once
// The settings in force for one instance (its overrides applied), and the machine's memory.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "models/settings.hpp"

namespace services::game::settings {

// The launcher settings with the instance's overrides applied; never fails.
models::settings::Settings effective_settings_for_profile(const std::optional<std::string>& id);

// Total memory in whole GiB, at least 1.
std::expected<std::uint64_t, std::string> get_system_memory_gb();
std::expected<std::uint64_t, std::string> memory_gb_from_bytes(std::uint64_t total_bytes);

}  // namespace services::game::settings
