/*
 * Checks relative paths and respells them by walking their components as text, without touching
 * the disk, so symbolic links are not considered.
 */
#include "infra/inside_path.hpp"

namespace infra {

bool relative_path_stays_inside(std::string_view relative) {
  if (relative.empty() || relative.find('\0') != std::string_view::npos) return false;
  if (relative.front() == '/' || relative.front() == '\\') return false;
  std::size_t begin = 0;
  while (begin <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", begin);
    if (end == std::string_view::npos) end = relative.size();
    // Only a whole component counts: "a/../b" is refused, while "..a" and "a..b" pass.
    if (relative.substr(begin, end - begin) == "..") return false;
    begin = end + 1;
  }
  return true;
}

std::optional<std::string> normalized_relative_path(std::string_view relative) {
  if (!relative_path_stays_inside(relative)) return std::nullopt;
  std::string out;
  std::size_t begin = 0;
  while (begin < relative.size()) {
    std::size_t end = relative.find_first_of("/\\", begin);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(begin, end - begin);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    begin = end + 1;
  }
  // The check above has refused empty input, so back() is valid. "a\" gives "a/", but "./" stays
  // "" rather than becoming the root "/".
  const char last = relative.back();
  if (!out.empty() && (last == '/' || last == '\\')) out += '/';
  return out;
}

}  // namespace infra
