#pragma once
// The release numbers of a game version id, the basis of every version threshold of the launch:
// 1.20.4 is (1, 20, 4), 1.21 is (1, 21, 0), 1.20.5-pre1 is (1, 20, 5); a snapshot such as
// 24w14a is (0, 0, 0).
#include <cstdint>
#include <string_view>

namespace services::game::runtime::launch_prep {

struct ReleaseParts {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint32_t third = 0;
  bool operator==(const ReleaseParts&) const = default;
};

// The text before the first "-", split at "."; each of the first three pieces is a decimal
// number (one leading "+" allowed), anything unreadable or missing is 0.
ReleaseParts parse_release_version_parts(std::string_view version_id);

bool is_release_1_17_or_newer(std::string_view version_id);

}  // namespace services::game::runtime::launch_prep
