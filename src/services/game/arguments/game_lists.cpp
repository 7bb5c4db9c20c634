/*
 * Finds, removes and interprets the arguments that make the game join a server or world. Stripping
 * and listing share the same flag tests and the same rule for what counts as a flag's value, so
 * they agree on which arguments belong together. The rest splits a server address into host and
 * port and decides from version ids whether quick play is available.
 */
#include "services/game/arguments/game_lists.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

#include "infra/text.hpp"

namespace services::game::arguments {

namespace {

bool is_quick_play_flag(std::string_view arg) {
  return arg == "--quickPlayPath" || arg == "--quickPlaySingleplayer" ||
         arg == "--quickPlayMultiplayer" || arg == "--quickPlayRealms";
}

bool is_server_flag(std::string_view arg) { return arg == "--server" || arg == "--port"; }

// The argument after a flag is its value unless it looks like the next flag.
bool is_flag_value(const std::vector<std::string>& args, std::size_t at) {
  if (at >= args.size()) return false;
  const std::string& next = args[at];
  // Only a double dash marks a flag, so "-1" still counts as a value.
  return !(next.size() >= 2 && next.starts_with("--"));
}

template <typename IsFlag>
std::vector<std::string> strip_flags(const std::vector<std::string>& args, IsFlag is_flag,
                                     bool drop_quick_play_placeholders) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (is_flag(args[i])) {
      // The value goes with its flag, but a following flag is left for the next round: stripping
      // server flags from --server host --port --demo keeps --demo.
      if (is_flag_value(args, i + 1)) ++i;
      continue;
    }
    if (drop_quick_play_placeholders && args[i].starts_with("${quickPlay")) continue;
    kept.push_back(args[i]);
  }
  return kept;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // from_chars accepts no plus sign, so one is removed by hand; "+1" reads as 1, while "++1" and
  // "-1" are refused.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits 32 bits, so "20w" gives none, as does an overflow.
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The answer for one candidate id, or none when its first two numbers cannot be read.
std::optional<bool> quick_play_answer(std::string_view id) {
  // Only the part before the first dash is read. "1.20.4-forge" gives 1 and 20 and so true,
  // "1.19.4" gives false, and "fabric-loader-1.20" gives none because "fabric" has no dot.
  std::string_view head = infra::text::trim(id.substr(0, id.find('-')));
  const std::size_t dot = head.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view rest = head.substr(dot + 1);
  const auto first = parse_u32(head.substr(0, dot));
  const auto second = parse_u32(rest.substr(0, rest.find('.')));
  if (!first || !second) return std::nullopt;
  return *first >= 2 || (*first == 1 && *second >= 20);
}

}  // namespace

std::vector<std::string> strip_quick_play_game_args(const std::vector<std::string>& args) {
  return strip_flags(args, is_quick_play_flag, true);
}

std::vector<std::string> strip_legacy_server_args(const std::vector<std::string>& args) {
  return strip_flags(args, is_server_flag, false);
}

std::vector<std::string> join_related_game_args(const std::vector<std::string>& args) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (is_quick_play_flag(args[i]) || is_server_flag(args[i])) {
      found.push_back(args[i]);
      if (is_flag_value(args, i + 1)) found.push_back(args[++i]);
    } else if (args[i].starts_with("${quickPlay")) {
      found.push_back(args[i]);
    }
  }
  return found;
}

ServerAddress split_server_address(std::string_view address) {
  // The last colon splits only when digits or nothing follow it. "host:abc" and ":25570" therefore
  // stay whole as the host, with the default port.
  const std::size_t colon = address.rfind(':');
  if (colon != std::string_view::npos && colon > 0) {
    const std::string_view tail = address.substr(colon + 1);
    bool digits = true;
    for (char c : tail) digits = digits && c >= '0' && c <= '9';
    if (digits) {
      // "host:" names no port the game could use; it gets the default one.
      return {std::string(address.substr(0, colon)), tail.empty() ? "25565" : std::string(tail)};
    }
  }
  return {std::string(address), "25565"};
}

bool version_supports_quick_play_multiplayer(std::string_view version_id,
                                             std::string_view base_version_id) {
  // The first id that can be read decides, even when its answer is no: base "1.19.2" with version
  // "1.20-custom" gives false. The launched id counts only when the base id is unreadable.
  for (std::string_view candidate : {base_version_id, version_id})
    if (auto answer = quick_play_answer(candidate)) return *answer;
  return false;
}

}  // namespace services::game::arguments
