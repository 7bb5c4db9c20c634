#pragma once
// A JSON document read for a few of its members only: what lies on none of the given paths is
// checked like any other text and dropped as it is read, so a large file costs what the kept
// members hold rather than a whole document.
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// Object keys from the top of the document down to one member.
using KeyPath = std::vector<std::string_view>;

// The value as the generic read gives it (repeated keys: the last one read), with only the
// members on `paths` in its objects. A list or an object where a path ends, or where a path
// goes on but the value holds no members, is kept empty: only its kind stays.
std::expected<nlohmann::json, std::string> parse_kept_members(std::string_view text,
                                                              std::span<const KeyPath> paths);

}  // namespace json
