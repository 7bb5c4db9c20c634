#pragma once
// Whether a relative path taken from outside text (an archive entry, a downloaded document)
// stays inside the folder it is joined to.
#include <optional>
#include <string>
#include <string_view>

namespace infra {

// Refused: empty, a NUL byte, a leading separator, or a ".." component. Both "/" and "\" count
// as separators, so a text written for another system cannot climb out either.
bool relative_path_stays_inside(std::string_view relative);

// The relative path in its one spelling, for a filter that compares names: backslashes read as
// "/", empty and "." components dropped ("./a//b" is "a/b"), a trailing separator (a folder) kept
// as "/". None where relative_path_stays_inside refuses it; "" when no component is left.
std::optional<std::string> normalized_relative_path(std::string_view relative);

}  // namespace infra
