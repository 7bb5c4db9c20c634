// The "files" phase of a .mrpack import: which entries are fetched, what each must name, and
// each download streamed to disk, bounded by its size and checked against both its digests
// before it takes its place.
#include <system_error>

#include "infra/digest.hpp"
#include "infra/http.hpp"
#include "infra/sha1.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unpack_bounds.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/modrinth/download/modrinth_file.hpp"
#include "services/modrinth/download/mrpack_archive.hpp"
#include "services/modrinth/download/mrpack_import.hpp"

namespace services::modrinth::download {
namespace {

namespace fs = std::filesystem;
namespace downloads = game::runtime::downloads;

bool unsupported_on_client(const MrpackFileEntry& entry) {
  return entry.env && entry.env->client == "unsupported";
}

// Whether the import fetches the entry; where it lands plays no part, only whether it may.
bool downloadable(const MrpackFileEntry& entry) {
  return !entry.downloads.empty() && !entry.downloads.front().empty() &&
         !unsupported_on_client(entry) && instance_target(fs::path(), entry.path).has_value();
}

bool given(const std::optional<std::string>& digest) {
  return digest && !infra::text::trim(*digest).empty();
}

std::string entry_file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string download_failure(const downloads::OnceError& error, const MrpackFileEntry& entry) {
  using downloads::OnceFailure;
  switch (error.kind) {
    case OnceFailure::no_response:
      return "Ошибка скачивания файла из Modrinth: " + error.message;
    case OnceFailure::status:
      return "Modrinth вернул ошибку " + infra::http::status_text(error.status) +
             " при скачивании " + entry.downloads.front();
    case OnceFailure::too_large:
      if (entry.file_size)
        return "Размер не совпал для " + entry.path + " (ожидалось " +
               std::to_string(*entry.file_size) + " байт, получено больше)";
      return "Файл сборки " + entry.path + " больше " +
             infra::text::size_text(MAX_UNDECLARED_FILE_BYTES);
    case OnceFailure::broken:
      return "Ошибка чтения тела ответа Modrinth: " + error.message;
    case OnceFailure::write:
      return "Не удалось сохранить файл сборки: " + error.message;
    case OnceFailure::cancelled:
      break;
  }
  return std::string(downloads::CANCELLED_MESSAGE);
}

std::expected<void, std::string> download_entry(const infra::http::Client& client,
                                                const MrpackFileEntry& entry,
                                                const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку для файла сборки: " + ec.message());
  infra::sha1::Hasher sha1;
  infra::digest::Hasher sha512(infra::digest::Algorithm::sha512);
  const downloads::StreamOnce download{
      .url = entry.downloads.front(),
      .max_bytes = entry.file_size.value_or(MAX_UNDECLARED_FILE_BYTES),
      .cancel = &game::runtime::CANCEL_DOWNLOAD,
      .on_chunk =
          [&](std::span<const char> chunk) {
            sha1.update(chunk);
            sha512.update(chunk);
          },
  };
  // The temporary file goes with `file` on every failure below: nothing half-fetched or
  // unverified is ever at the target.
  auto file = downloads::stream_once_to_temp_file(client, download, target);
  if (!file) return std::unexpected(download_failure(file.error(), entry));
  TRY(check_download_cancelled());
  TRY(check_digest("SHA1", sha1.finish_hex(), *entry.hashes->sha1, entry.path));
  TRY(check_digest("SHA512", sha512.finish_hex(), *entry.hashes->sha512, entry.path));
  if (auto placed = file->rename_to(target); !placed)
    return std::unexpected("Не удалось сохранить файл сборки: " + placed.error().message());
  return {};
}

}  // namespace

std::expected<void, std::string> check_index_files(const MrpackIndex& index) {
  for (const auto& entry : index.files) {
    if (!downloadable(entry)) continue;
    const bool sha1 = entry.hashes && given(entry.hashes->sha1);
    const bool sha512 = entry.hashes && given(entry.hashes->sha512);
    if (sha1 && sha512) continue;
    const char* missing = !sha1 && !sha512 ? "хешей sha1 и sha512"
                          : !sha1          ? "хеша sha1"
                                           : "хеша sha512";
    return std::unexpected("В modrinth.index.json нет " + std::string(missing) + " для " +
                           entry.path);
  }
  return {};
}

std::expected<void, std::string> download_index_files(app::EventSink& events,
                                                      const MrpackIndex& index,
                                                      const fs::path& instance_dir) {
  TRY(check_index_files(index));
  std::uint32_t total = 0;
  for (const auto& entry : index.files)
    if (downloadable(entry)) ++total;
  send_progress(events, "files", 0, total);
  const infra::http::Client client = infra::http::http_client();
  std::uint32_t counter = 0;
  for (const auto& entry : index.files) {
    TRY(check_download_cancelled());
    if (!downloadable(entry)) continue;
    send_progress(events, "files", ++counter, total, entry_file_name(entry.path));
    TRY(download_entry(client, entry, *instance_target(instance_dir, entry.path)));
  }
  return {};
}

}  // namespace services::modrinth::download
