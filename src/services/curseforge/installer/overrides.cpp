#include "services/curseforge/installer/overrides.hpp"

#include <array>
#include <limits>
#include <system_error>

#include "infra/temp_file.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/zip_reader.hpp"
#include "services/curseforge/installer/pack_archive.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/modrinth/download/mrpack_archive.hpp"

namespace services::curseforge::installer {
namespace {

namespace fs = std::filesystem;

std::string overrides_prefix(std::string_view overrides) {
  while (overrides.starts_with('/')) overrides.remove_prefix(1);
  while (overrides.ends_with('/')) overrides.remove_suffix(1);
  return std::string(overrides) + "/";
}

std::expected<void, std::string> write_override(infra::ZipReader& reader, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку override: " + ec.message());
  auto file = infra::TempFile::create_beside(target);
  if (!file) return std::unexpected("Не удалось создать файл override: " + file.error());
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    auto got = reader.read(buffer);
    if (!got) return std::unexpected("Ошибка распаковки override: " + got.error());
    if (*got == 0) break;
    if (auto written = file->write(std::span<const char>(buffer.data(), *got)); !written)
      return std::unexpected("Ошибка распаковки override: " + written.error());
  }
  if (auto closed = file->close(); !closed)
    return std::unexpected("Ошибка распаковки override: " + closed.error());
  if (auto renamed = file->rename_to(target); !renamed)
    return std::unexpected("Не удалось создать файл override: " + renamed.error().message());
  return {};
}

}  // namespace

std::expected<std::uint32_t, std::string> extract_overrides(const fs::path& archive,
                                                            std::string_view overrides,
                                                            const fs::path& instance_dir) {
  auto reader = TRY(open_pack_archive(archive));
  const std::string prefix = overrides_prefix(overrides);
  std::uint32_t written = 0;
  for (;;) {
    auto entry = reader.next();
    if (!entry) return std::unexpected("Ошибка чтения entry ZIP: " + entry.error());
    if (!*entry) return written;
    if (game::runtime::download_cancelled()) return game::runtime::downloads::cancelled();
    const std::string name = infra::text::replace_all(std::move((*entry)->name), "\\", "/");
    // Folder entries (with or without their "/"), links and devices are never reproduced.
    if (!name.starts_with(prefix) || name.ends_with('/') || !(*entry)->is_file) continue;
    const std::string_view relative = std::string_view(name).substr(prefix.size());
    if (relative.empty()) continue;
    const auto target = modrinth::download::instance_target(instance_dir, relative);
    if (!target) continue;
    TRY(write_override(reader, *target));
    if (written < std::numeric_limits<std::uint32_t>::max()) ++written;
  }
}

}  // namespace services::curseforge::installer
