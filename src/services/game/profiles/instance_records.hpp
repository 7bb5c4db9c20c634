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

// The instance's hold for these records, tried once: none while another writer has it. Nothing
// waits for it; what it keeps from being written is owed (owed_records.hpp).
std::expected<std::optional<settings::InstanceHold>, std::string> hold_for_records(
    std::string_view id);

// Under the hold: `delta` added to the stored total (saturating); the new total, or the
// step's failure.
std::expected<std::uint64_t, std::string> add_play_time(std::string_view id, std::uint64_t delta);

// Whether a start time replaces a later one already stored. A start written as it happens does
// (the clock is the user's); one owed for a while and written late must not take the place of a
// newer start written meanwhile.
enum class OlderStart { replaces, stays_behind };

// Under the hold: `at` stored as the last start; 0 when nothing is written: the instance has no
// usable config, or a later start is stored and `older` keeps it.
std::expected<std::uint64_t, std::string> set_last_played(std::string_view id, std::uint64_t at,
                                                          OlderStart older = OlderStart::replaces);

}  // namespace services::game::profiles
