#pragma once
// The two records a game leaves in its instance's config.json: its play time and the time of its
// last start. Each is written under the instance's hold (settings::hold_instance's lock), which a
// game's own writers only try: while another writer (a copy, a restore, a clean-up of the
// instance) has it, what they would write waits in the owed records instead of the writer.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/settings/game_root.hpp"

namespace services::game::profiles {

// One successful play-time step: what it added and the instance's new total.
struct PlaytimeStep {
  std::string profile_id;
  std::uint64_t delta_seconds = 0;
  std::uint64_t total_seconds = 0;
};

enum class HoldWait : bool { no, yes };

// The instance's hold for these records. With HoldWait::no none while another writer has it;
// with HoldWait::yes it is tried again until it is had (the launcher's exit, which has nothing
// left to keep waiting).
std::expected<std::optional<settings::InstanceHold>, std::string> hold_for_records(
    std::string_view id, HoldWait wait);

// Under the hold: `delta` added to the stored total (saturating); the new total, or the
// step's failure.
std::expected<std::uint64_t, std::string> add_play_time(std::string_view id, std::uint64_t delta);

// Under the hold: `at` stored as the last start; 0 when the instance has no usable config
// (nothing is written then).
std::expected<std::uint64_t, std::string> set_last_played(std::string_view id, std::uint64_t at);

}  // namespace services::game::profiles
