#pragma once
// Discord rich presence: one process-wide connection to the local Discord client, opened by the
// first update, reopened once when a send fails, and closed (after clearing) by shutdown.
// Nothing that goes wrong with Discord is reported: presence is a nicety.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace services::rpc::discord {

// Shows the activity (details, optional state, the screen's picture); connects when needed.
void discord_presence_update(std::string_view details, const std::optional<std::string>& state,
                             const std::optional<std::string>& tab);

// Clears the activity and closes the connection; nothing when not connected.
void shutdown();

// Trimmed, then at most 128 characters (code points, not bytes).
std::string truncate_discord_field(std::string_view text);

// The activity object as sent, keys in ascending order.
nlohmann::json make_activity(const std::string& details, const std::optional<std::string>& state,
                             std::string_view screen_key);

// The picture key of a page tab: the known tabs by name, blank "play", anything else "launcher".
std::string screen_key_of(const std::optional<std::string>& tab);

// Milliseconds since the epoch at the first activity of the process; never reset by a clear.
std::int64_t session_start_ms();
// Forgets the session start (tests only).
void reset_session_start_for_tests();

}  // namespace services::rpc::discord
