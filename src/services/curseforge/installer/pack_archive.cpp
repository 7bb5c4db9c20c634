#include "services/curseforge/installer/pack_archive.hpp"

#include "infra/file_text.hpp"

namespace services::curseforge::installer {

std::expected<infra::ZipReader, std::string> open_pack_archive(const std::filesystem::path& path) {
  auto fd = infra::file_text::open_regular(path);
  if (!fd) return std::unexpected("Не удалось открыть архив CurseForge: " + fd.error());
  auto reader = infra::ZipReader::from_file(std::move(*fd));
  if (!reader) return std::unexpected("Ошибка чтения ZIP CurseForge: " + reader.error());
  return reader;
}

}  // namespace services::curseforge::installer
