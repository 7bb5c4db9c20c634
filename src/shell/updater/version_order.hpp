#pragma once
// Release versions as the updater orders them: MAJOR.MINOR.PATCH with an optional pre-release
// after "-" and build metadata after "+" (ignored), a leading "v" allowed.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::updater {

struct ReleaseVersion {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty for a release
};

// None when the text is not such a version.
std::optional<ReleaseVersion> parse_version(std::string_view text);

// Precedence: numbers first; a pre-release comes before its release; pre-release identifiers
// compare one by one, numeric ones by value and below alphanumeric ones, a shorter list first.
std::strong_ordering compare(const ReleaseVersion& a, const ReleaseVersion& b);

// True when `offered` parses and is newer than `running`; an unreadable version is never newer.
bool is_newer(std::string_view offered, std::string_view running);

}  // namespace shell::updater
