#include "services/game/runtime/launch_prep/release_version.hpp"

#include <array>
#include <charconv>

namespace services::game::runtime::launch_prep {
namespace {

std::uint32_t read_piece(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc{} || end != piece.data() + piece.size()) return 0;
  return value;
}

}  // namespace

ReleaseParts parse_release_version_parts(std::string_view version_id) {
  std::string_view release = version_id.substr(0, version_id.find('-'));
  std::array<std::uint32_t, 3> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = release.find('.');
    parts[i] = read_piece(release.substr(0, dot));
    if (dot == std::string_view::npos) break;
    release.remove_prefix(dot + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

bool is_release_1_17_or_newer(std::string_view version_id) {
  const ReleaseParts p = parse_release_version_parts(version_id);
  return p.first >= 2 || (p.first == 1 && p.second >= 17);
}

}  // namespace services::game::runtime::launch_prep
