/*
 * Reads the expiry from a token's middle part and compares it with the renewal margin, with no
 * request sent. A token that fails at any step of the reading has no expiry, and
 * lasts_beyond_margin then answers false.
 */
#include "services/game/runtime/session/token_lifetime.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "infra/base64.hpp"

namespace services::game::runtime::session {
namespace {

// Base64url without padding (a JWT's parts) as the standard alphabet with its padding.
std::string standard_base64(std::string_view part) {
  // Base64 text comes in groups of four: a 6-character part gains "==", an 8-character part gains
  // nothing.
  std::string text(part);
  for (char& c : text) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (text.size() % 4 != 0) text += '=';
  return text;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> token_expiry(std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto claims =
      infra::base64::decode(standard_base64(token.substr(first + 1, second - first - 1)));
  if (!claims) return std::nullopt;
  // With exceptions turned off, malformed JSON gives a discarded value, which the object check
  // below turns away.
  const auto parsed = nlohmann::json::parse(*claims, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto exp = parsed.find("exp");
  if (exp == parsed.end() || !exp->is_number()) return std::nullopt;
  const double seconds = exp->get<double>();
  // Far past any clock's range is no expiry worth trusting.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e11) return std::nullopt;
  return std::chrono::system_clock::time_point(
      std::chrono::seconds(static_cast<long long>(seconds)));
}

bool lasts_beyond_margin(std::string_view token, std::chrono::system_clock::time_point now) {
  const auto expiry = token_expiry(token);
  // Exactly one hour left still counts, 59 minutes do not; an expired token gives a negative
  // difference.
  return expiry && *expiry - now >= SESSION_RENEWAL_MARGIN;
}

}  // namespace services::game::runtime::session
