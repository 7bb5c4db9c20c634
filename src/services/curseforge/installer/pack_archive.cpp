#include "services/curseforge/installer/pack_archive.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "infra/unique_fd.hpp"

namespace services::curseforge::installer {

std::expected<infra::ZipReader, std::string> open_pack_archive(const std::filesystem::path& path) {
  infra::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    return std::unexpected("Не удалось открыть архив CurseForge: " +
                           std::system_category().message(errno));
  auto reader = infra::ZipReader::from_file(std::move(fd));
  if (!reader) return std::unexpected("Ошибка чтения ZIP CurseForge: " + reader.error());
  return reader;
}

}  // namespace services::curseforge::installer
