#pragma once
// Whether a relative path taken from outside text (an archive entry, a downloaded document)
// stays inside the folder it is joined to.
#include <string_view>

namespace infra {

// Refused: empty, a NUL byte, a leading separator, or a ".." component. Both "/" and "\" count
// as separators, so a text written for another system cannot climb out either.
bool relative_path_stays_inside(std::string_view relative);

}  // namespace infra
