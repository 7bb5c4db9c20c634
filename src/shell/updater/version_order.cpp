/*
 * Parses version texts strictly and orders them by semantic versioning precedence. The parser
 * strips the text from its end, first build metadata, then the pre-release, until three numbers
 * remain; the comparison works only on parsed versions. If either text does not parse, is_newer
 * answers false, so no update is offered.
 */
#include "shell/updater/version_order.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace shell::updater {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A numeric part: digits without a leading zero (other than "0" itself).
std::optional<unsigned long long> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  unsigned long long value = 0;
  // A number too large for the type is refused rather than wrapped: "99999999999999999999" gives
  // none.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool identifier_ok(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and empty text gives one empty part. The
// callers depend on this to reject doubled or trailing separators.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// "2" comes before "10" by value and "10" before "rc", but "rc10" comes before "rc9", because
// mixed identifiers compare as text.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const auto na = number(a);
  const auto nb = number(b);
  if (na && nb) return *na <=> *nb;
  if (na) return std::strong_ordering::less;
  if (nb) return std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<ReleaseVersion> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Metadata must go before the search for "-", as it may hold one itself: "1.2.3+a-b" would
  // otherwise seem to have the pre-release "b".
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.'))
      if (!identifier_ok(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::string_view pre;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto numbers = split(text, '.');
  if (numbers.size() != 3) return std::nullopt;
  ReleaseVersion version;
  unsigned long long* slots[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = number(numbers[i]);
    if (!n) return std::nullopt;
    *slots[i] = *n;
  }
  if (!pre.empty()) {
    for (auto part : split(pre, '.')) {
      // All-digit identifiers such as "01" or ones too large for number() are refused here;
      // compare_identifier would otherwise treat them as text.
      if (!identifier_ok(part) || (all_digits(part) && !number(part))) return std::nullopt;
      version.pre_release.emplace_back(part);
    }
  }
  return version;
}

std::strong_ordering compare(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // Has to come before the size comparison at the end, which would put 1.0.0 with its empty list
  // below 1.0.0-rc.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  // All shared identifiers are equal here, so "rc" comes before "rc.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

bool is_newer(std::string_view offered, std::string_view running) {
  const auto a = parse_version(offered);
  const auto b = parse_version(running);
  return a && b && compare(*a, *b) == std::strong_ordering::greater;
}

}  // namespace shell::updater
