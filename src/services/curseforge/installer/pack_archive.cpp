/*
 * Opens a pack's ZIP with fixed error prefixes, so callers report a missing or broken archive in
 * the same words.
 */
#include "services/curseforge/installer/pack_archive.hpp"

namespace services::curseforge::installer {

std::expected<infra::ZipReader, std::string> open_pack_archive(const std::filesystem::path& path) {
  return infra::ZipReader::open(
      path, "Не удалось открыть архив CurseForge: ", "Ошибка чтения ZIP CurseForge: ");
}

}  // namespace services::curseforge::installer
