#include "infra/sha1.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::game::runtime::downloads {

std::expected<std::string, std::string> sha1_hex_of_file(const std::filesystem::path& path) {
  auto sum = infra::sha1::hex_of_file(path);
  if (!sum) return std::unexpected("Не удалось прочитать файл '" + path.string() + "' для SHA1: " + sum.error());
  return sum;
}

}  // namespace services::game::runtime::downloads
