#pragma once
// One file that a content service (Modrinth, CurseForge) hands out, saved into a content folder
// in one attempt: streamed into a temporary file beside its target, refused past its bound,
// checked against its SHA-1 when one is given, then put in place over a file of that name. The
// messages name the service; nothing is retried and no cancel stops it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "infra/http.hpp"
#include "services/game/runtime/downloads/bounds.hpp"

namespace services::game::runtime::downloads {

// `base`/`subdir`, made with every missing folder above it; "Не удалось создать папку '{subdir}':
// …" names the content folder alone.
std::expected<std::filesystem::path, std::string> make_content_folder(
    const std::filesystem::path& base, std::string_view subdir);

struct ContentFile {
  std::string_view service;  // "Modrinth", "CurseForge"
  std::string url;
  std::filesystem::path target;
  std::uint64_t max_bytes = MAX_CONTENT_FILE_BYTES;
  // Hexadecimal, any letter case; the mismatch names the target's file name.
  std::optional<std::string> expected_sha1 = {};
};

// "Ошибка загрузки файла {service}: …", "Сервер {service} вернул ошибку {status} при скачивании
// файла.", "Ошибка чтения тела ответа {service}: …", "SHA1 не совпал для {name} (…)",
// "Файл {name} больше {bound}", "Не удалось сохранить файл в \"{target}\": …".
std::expected<void, std::string> save_content_file(const infra::http::Client& client,
                                                   const ContentFile& file);

}  // namespace services::game::runtime::downloads
