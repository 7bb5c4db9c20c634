#pragma once
// The screenshots folder of an instance: listing, full images and JPEG previews as data URIs,
// deleting and opening. A screenshot is named by its file name only, and every name passes
// resolve_screenshot_path before any file is touched.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "platform/opener.hpp"

namespace services::game::screenshots {

struct ScreenshotInfo {
  std::string name;
  std::string path;
  std::uint64_t modified_at = 0;
  std::uint64_t size_bytes = 0;

  static constexpr std::string_view json_name = "ScreenshotInfo";
  static constexpr auto json_fields() {
    using S = ScreenshotInfo;
    return std::tuple{json::field("name", &S::name), json::field("path", &S::path),
                      json::field("modified_at", &S::modified_at),
                      json::field("size_bytes", &S::size_bytes)};
  }
};

// Screenshots whose header declares more pixels than this are not decoded.
inline constexpr std::uint64_t kMaxThumbnailSourcePixels = 100'000'000;

// instance folder / "screenshots", created every time; an id that is not a plain name is
// refused with "Недопустимый путь".
std::expected<std::filesystem::path, std::string> screenshots_dir(std::string_view profile_id);

// The folder joined with the name's last component; a last component that is empty, ".", ".."
// or holds a backslash is refused.
std::expected<std::filesystem::path, std::string> resolve_screenshot_path(
    std::string_view profile_id, std::string_view name);

std::expected<std::vector<ScreenshotInfo>, std::string> list_screenshots(
    std::string_view profile_id);

// None when the name denotes no file.
std::expected<std::optional<std::string>, std::string> get_screenshot_data_uri(
    std::string_view profile_id, std::string_view name);

// The bound: `max_size` within 64..2048, 256 when absent.
std::uint32_t thumbnail_bound(std::optional<std::uint32_t> max_size);

std::expected<std::optional<std::string>, std::string> get_screenshot_thumbnail(
    std::string_view profile_id, std::string_view name, std::optional<std::uint32_t> max_size);

std::expected<void, std::string> delete_screenshot(std::string_view profile_id,
                                                   std::string_view name);

std::expected<void, std::string> open_screenshot(platform::Opener& opener,
                                                 std::string_view profile_id,
                                                 std::string_view name);

std::expected<void, std::string> open_screenshots_folder(platform::Opener& opener,
                                                         std::string_view profile_id);

}  // namespace services::game::screenshots
