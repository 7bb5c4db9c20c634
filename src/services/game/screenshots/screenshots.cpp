/*
 * Finds, lists, reads, shrinks, deletes and opens the pictures in an instance's screenshots
 * folder. Calls that take a file name go through resolve_screenshot_path, which checks the name
 * and then has screenshots_dir check the instance id and create the folder. A missing file is an
 * empty result for the two reading calls but an error for deleting and opening. No state is kept
 * between calls, so each one looks at the disk afresh.
 */
#include "services/game/screenshots/screenshots.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "app/path_component.hpp"
#include "infra/data_uri.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/image.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/profiles/config_file.hpp"

namespace services::game::screenshots {

namespace fs = std::filesystem;

namespace {

// "Shot.JPG" gives "jpg". An extension that is not valid UTF-8 counts as "png", so the
// lower-casing only sees valid text.
std::string lower_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  if (ext.starts_with('.')) ext.erase(0, 1);
  return infra::utf8::is_valid(ext) ? infra::text::unicode_lower(ext) : "png";
}

// Chosen by the file's extension alone, the content is not looked at; whatever is not JPEG or WebP
// by name is labelled PNG.
std::string_view media_type(const fs::path& path) {
  const std::string ext = lower_extension(path);
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  return "image/png";
}

// Filters the listing only: the calls that take a name do not ask for one of these extensions.
bool accepted_name(std::string_view name) {
  const std::string lower = infra::text::unicode_lower(name);
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{".png", ".jpg", ".jpeg", ".webp"},
      [&](std::string_view ext) { return lower.ends_with(ext); });
}

// The resolved path of an existing file, else the not-found message.
std::expected<fs::path, std::string> existing_screenshot(std::string_view profile_id,
                                                         std::string_view name) {
  fs::path path = TRY(resolve_screenshot_path(profile_id, name));
  if (!infra::fs_query::is_file(path)) return std::unexpected("Скриншот не найден");
  return path;
}

std::expected<void, std::string> open_path(platform::Opener& opener, const fs::path& path) {
  if (auto opened = opener.open(path); !opened)
    return std::unexpected("Не удалось открыть файл: " + opened.error());
  return {};
}

}  // namespace

// The id is checked before it is used for the lookup, and an id with no instance gets the same
// message as a malformed one. A folder that already exists is no error for create_directories.
std::expected<fs::path, std::string> screenshots_dir(std::string_view profile_id) {
  if (!profiles::is_plain_instance_id(profile_id)) return std::unexpected("Недопустимый путь");
  const auto dir = TRY(profiles::find_instance_dir(profile_id));
  if (!dir) return std::unexpected("Недопустимый путь");
  const fs::path folder = *dir / "screenshots";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать папку screenshots: " + ec.message());
  return folder;
}

std::expected<fs::path, std::string> resolve_screenshot_path(std::string_view profile_id,
                                                             std::string_view name) {
  // "a/b.png//" first loses its trailing slashes, then everything up to the last remaining one,
  // which leaves "b.png". A name of slashes alone ends up empty and is refused below.
  std::string_view last = name;
  while (last.ends_with('/')) last.remove_suffix(1);
  last = last.substr(last.find_last_of('/') == std::string_view::npos ? 0
                                                                      : last.find_last_of('/') + 1);
  // "shot..1.png" is a name like any other; only a last part that is no file name is refused.
  if (!app::paths::validate_path_component(last) || !infra::utf8::is_valid(last))
    return std::unexpected("Недопустимое имя файла");
  // Comes after the name check, so a refused name does not create the folder.
  const fs::path folder = TRY(screenshots_dir(profile_id));
  return folder / std::string(last);
}

std::expected<std::vector<ScreenshotInfo>, std::string> list_screenshots(
    std::string_view profile_id) {
  const fs::path folder = TRY(screenshots_dir(profile_id));
  std::vector<ScreenshotInfo> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected("Не удалось прочитать папку screenshots: " + ec.message());
  // An error part way through ends the walk without failing the call: the entries gathered so far
  // are still sorted and returned.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // The name and path are made valid UTF-8 for the result, while the file checks go through the
    // entry's own path, so a file with an odd name is still found.
    const std::string name = infra::utf8::to_lossy(it->path().filename().string());
    if (!infra::fs_query::is_file(it->path()) || !accepted_name(name)) continue;
    ScreenshotInfo info{name, infra::utf8::to_lossy(it->path().string()), 0, 0};
    struct stat st {};
    // When the file cannot be queried it stays in the list with size and time 0, which sorts it to
    // the end.
    if (::stat(it->path().c_str(), &st) == 0) {
      info.size_bytes = static_cast<std::uint64_t>(st.st_size);
      // A time before 1970 is negative and would turn into a huge unsigned number, putting the
      // file first; it stays 0 instead.
      if (st.st_mtim.tv_sec > 0) info.modified_at = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
    }
    out.push_back(std::move(info));
  }
  // Newest first; files with the same second keep the order in which the folder gave them.
  std::ranges::stable_sort(out, [](const ScreenshotInfo& a, const ScreenshotInfo& b) {
    return a.modified_at > b.modified_at;
  });
  return out;
}

std::expected<std::optional<std::string>, std::string> get_screenshot_data_uri(
    std::string_view profile_id, std::string_view name) {
  const fs::path path = TRY(resolve_screenshot_path(profile_id, name));
  if (!infra::fs_query::is_file(path)) return std::optional<std::string>{};
  auto bytes = infra::file_text::read_bytes(path, infra::file_text::File::picture);
  if (!bytes) return std::unexpected("Не удалось прочитать скриншот: " + bytes.error());
  return infra::data_uri::encode(media_type(path), *bytes);
}

std::uint32_t thumbnail_bound(std::optional<std::uint32_t> max_size) {
  // A request for 10 gives 64 and one for 5000 gives 2048.
  return max_size ? std::clamp<std::uint32_t>(*max_size, 64, 2048) : 256;
}

std::expected<std::optional<std::string>, std::string> get_screenshot_thumbnail(
    std::string_view profile_id, std::string_view name, std::optional<std::uint32_t> max_size) {
  const std::uint32_t bound = thumbnail_bound(max_size);
  const fs::path path = TRY(resolve_screenshot_path(profile_id, name));
  if (!infra::fs_query::is_file(path)) return std::optional<std::string>{};
  auto bytes = infra::file_text::read_bytes(path, infra::file_text::File::picture);
  if (!bytes) return std::unexpected("Не удалось открыть скриншот: " + bytes.error());
  // The format passed to the decoder follows the extension, and only WebP is told apart.
  const auto format =
      lower_extension(path) == "webp" ? infra::image::Format::webp : infra::image::Format::other;
  // The pixel limit is handed to the decoder along with the bytes, since a small compressed file
  // can unpack into a very large picture.
  auto decoded = infra::image::decode(*bytes, format, kMaxThumbnailSourcePixels);
  if (!decoded) return std::unexpected("Не удалось открыть скриншот: " + decoded.error());
  auto jpeg = infra::image::encode_jpeg(
      infra::image::fit_within(std::move(*decoded), static_cast<int>(bound)), 75);
  if (!jpeg) return std::unexpected("Не удалось сжать скриншот: " + jpeg.error());
  // The preview is JPEG whatever the source was, so media_type is not asked here.
  return infra::data_uri::encode("image/jpeg", *jpeg);
}

std::expected<void, std::string> delete_screenshot(std::string_view profile_id,
                                                   std::string_view name) {
  const fs::path path = TRY(existing_screenshot(profile_id, name));
  std::error_code ec;
  // A file that disappears after the check above is no error: remove then reports nothing removed
  // and leaves the error code clear, and the call succeeds.
  fs::remove(path, ec);
  if (ec) return std::unexpected("Не удалось удалить скриншот: " + ec.message());
  return {};
}

std::expected<void, std::string> open_screenshot(platform::Opener& opener,
                                                 std::string_view profile_id,
                                                 std::string_view name) {
  const fs::path path = TRY(existing_screenshot(profile_id, name));
  // Checked before the opener is called, so a path that is not valid UTF-8 gets its own message
  // and is never handed over.
  if (!infra::utf8::is_valid(path.string())) return std::unexpected("Путь к скриншоту не в UTF-8");
  return open_path(opener, path);
}

std::expected<void, std::string> open_screenshots_folder(platform::Opener& opener,
                                                         std::string_view profile_id) {
  // Creates the folder when needed, so an instance that has no screenshots yet can have it opened
  // too.
  const fs::path folder = TRY(screenshots_dir(profile_id));
  if (!infra::utf8::is_valid(folder.string()))
    return std::unexpected("Путь к папке screenshots не в UTF-8");
  return open_path(opener, folder);
}

}  // namespace services::game::screenshots
