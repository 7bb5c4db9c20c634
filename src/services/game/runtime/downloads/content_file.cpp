/*
 * Makes content folders and saves single files into them through `save_once`. The save prepares
 * its failure texts up front, then hands over two callbacks sharing one hasher: the first feeds it
 * as chunks arrive, the second compares the finished digest. Both do nothing when no SHA-1 is
 * expected.
 */
#include "services/game/runtime/downloads/content_file.hpp"

#include <system_error>

#include "infra/debug_form.hpp"
#include "infra/sha1.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::game::runtime::downloads {

std::expected<std::filesystem::path, std::string> make_content_folder(
    const std::filesystem::path& base, std::string_view subdir) {
  const std::filesystem::path folder = base / subdir;
  // With an error code the call does not throw, and a folder that is already there is no error.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку '" + std::string(subdir) +
                           "': " + ec.message());
  return folder;
}

std::expected<void, std::string> save_content_file(const infra::http::Client& client,
                                                   const ContentFile& file) {
  const std::string service(file.service);
  const std::string name = file.target.filename().string();
  const OnceMessages messages{
      .no_response = "Ошибка загрузки файла " + service + ": ",
      .status = "Сервер " + service + " вернул ошибку {} при скачивании файла.",
      .too_large = too_large_message("Файл " + name, file.max_bytes),
      .broken = "Ошибка чтения тела ответа " + service + ": ",
      .write = "Не удалось сохранить файл в " +
               infra::debug_form::debug_quoted(file.target.string()) + ": "};
  // Declared outside both callbacks, which hold it by reference, so the digest covers the chunks
  // in arrival order without reading the file again.
  infra::sha1::Hasher sha1;
  return save_once(client,
                   {.url = file.url,
                    .max_bytes = file.max_bytes,
                    .on_chunk =
                        [&](std::span<const char> chunk) {
                          if (file.expected_sha1) sha1.update(chunk);
                        }},
                   file.target, messages, [&]() -> std::expected<void, std::string> {
                     if (!file.expected_sha1) return {};
                     return check_digest("SHA1", sha1.finish_hex(), *file.expected_sha1, name);
                   });
}

}  // namespace services::game::runtime::downloads
