#pragma once
// Game-list operations for joining a server: quick-play and legacy server flags, the split of a
// server address and the versions that understand quick-play multiplayer. Pure; none fails.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::game::arguments {

// Removes the four "--quickPlay…" flags with their values and every "${quickPlay…" argument.
// A flag's value is the next argument unless that is at least two characters and starts with
// "--"; a flag at the end goes alone.
std::vector<std::string> strip_quick_play_game_args(const std::vector<std::string>& args);

// Removes "--server" and "--port" with their values, by the same value rule.
std::vector<std::string> strip_legacy_server_args(const std::vector<std::string>& args);

// The quick-play and server flags of the list with their values, and every "${quickPlay…"
// argument, in order (what the join diagnostics show).
std::vector<std::string> join_related_game_args(const std::vector<std::string>& args);

struct ServerAddress {
  std::string host;
  std::string port;
  bool operator==(const ServerAddress&) const = default;
};
// Split at the last ":" when something precedes it and only digits follow; otherwise the whole
// text and "25565". An empty tail ("host:") also gets "25565".
ServerAddress split_server_address(std::string_view address);

// Release 1.20 or newer (any 2+ first number), judged by the base id first, then the version id.
bool version_supports_quick_play_multiplayer(std::string_view version_id,
                                             std::string_view base_version_id);

}  // namespace services::game::arguments
