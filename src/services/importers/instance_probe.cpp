#include "services/importers/instance_probe.hpp"

#include <sys/stat.h>

#include <limits>
#include <system_error>

#include "infra/base64.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "services/importers/fs_probe.hpp"

namespace services::importers {

namespace fs = std::filesystem;

std::vector<fs::path> mods_dirs_for_instance(const fs::path& instance) {
  std::vector<fs::path> dirs;
  for (const fs::path& d :
       {instance / "mods", instance / ".minecraft" / "mods", instance / "minecraft" / "mods"})
    if (infra::fs_query::is_folder(d)) dirs.push_back(d);
  return dirs;
}

ModsSize dir_size_and_mods_count(const fs::path& instance) {
  std::vector<fs::path> stack = mods_dirs_for_instance(instance);
  if (stack.empty()) return {};
  std::uint64_t total = 0;
  std::uint32_t count = 0;
  while (!stack.empty()) {
    const fs::path dir = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      std::error_code type_ec;
      const fs::file_status own = it->symlink_status(type_ec);
      if (type_ec) continue;
      if (fs::is_directory(own)) {
        stack.push_back(it->path());
      } else if (fs::is_regular_file(own)) {
        std::error_code size_ec;
        const std::uintmax_t size = it->file_size(size_ec);
        if (size_ec) continue;
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - total;
        total += size < room ? size : room;
        if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
      }
    }
  }
  return {total, count};
}

namespace {

std::string_view mime_for(const fs::path& file) {
  std::string ext = file.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (!infra::utf8::is_valid(ext)) ext.clear();
  ext = infra::text::ascii_lower(ext);
  if (ext.empty() || ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  return "application/octet-stream";
}

}  // namespace

std::expected<std::optional<std::string>, std::string> image_path_to_data_uri(
    const fs::path& file) {
  auto data = infra::file_text::read_bytes(file, infra::file_text::File::icon);
  if (!data)
    return std::unexpected("Не удалось прочитать иконку " + file.string() + ": " + data.error());
  if (data->empty()) return std::optional<std::string>{};
  return "data:" + std::string(mime_for(file)) + ";base64," + infra::base64::encode(*data);
}

std::optional<std::uint64_t> unix_mtime(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

std::array<fs::path, 5> icon_file_from_key(const fs::path& icons, std::string_view key) {
  std::array<fs::path, 5> files;
  std::size_t i = 0;
  for (const char* ext : {"png", "jpg", "jpeg", "webp", "gif"})
    files[i++] = icons / (std::string(key) + "." + ext);
  return files;
}

}  // namespace services::importers
