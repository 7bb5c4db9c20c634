#include "app/relative_path.hpp"

namespace app::paths {

namespace {

bool stays_inside(std::string_view relative) {
  if (relative.empty() || relative.find('\0') != std::string_view::npos) return false;
  if (relative.front() == '/' || relative.front() == '\\') return false;
  std::size_t begin = 0;
  while (begin <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", begin);
    if (end == std::string_view::npos) end = relative.size();
    if (relative.substr(begin, end - begin) == "..") return false;
    begin = end + 1;
  }
  return true;
}

}  // namespace

std::expected<std::filesystem::path, std::string> join_inside(const std::filesystem::path& base,
                                                              std::string_view relative) {
  if (!stays_inside(relative))
    return std::unexpected("Недопустимый путь: \"" + std::string(relative) + "\"");
  return base / std::filesystem::path(std::string(relative));
}

}  // namespace app::paths
