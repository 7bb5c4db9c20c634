// The "files" phase of a .mrpack import: which entries are fetched, what each must name, and
// each download streamed to disk, bounded by its size and checked against both its digests
// before it takes its place.
#include <limits>
#include <map>
#include <system_error>
#include <utility>

#include "infra/digest.hpp"
#include "infra/http.hpp"
#include "infra/sha1.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unpack_probe.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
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

downloads::OnceMessages entry_messages(const MrpackFileEntry& entry) {
  return {.no_response = "Ошибка скачивания файла из Modrinth: ",
          .status = "Modrinth вернул ошибку {} при скачивании " + entry.downloads.front(),
          .too_large = entry.file_size
                           ? "Размер не совпал для " + entry.path + " (ожидалось " +
                                 std::to_string(*entry.file_size) + " байт, получено больше)"
                           : downloads::too_large_message("Файл сборки " + entry.path,
                                                          downloads::MAX_CONTENT_FILE_BYTES),
          .broken = "Ошибка чтения тела ответа Modrinth: ",
          .write = "Не удалось сохранить файл сборки: "};
}

// What the entry's body may bring: its declared size, never past a content file's bound.
std::expected<std::uint64_t, std::string> entry_bound(const MrpackFileEntry& entry) {
  return downloads::declared_body_bound("Файл сборки " + entry.path, entry.file_size,
                                        downloads::MAX_CONTENT_FILE_BYTES);
}

// The target already holds the entry's bytes: both digests match.
bool already_in_place(const MrpackFileEntry& entry, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return false;
  if (entry.file_size && fs::file_size(target, ec) != *entry.file_size) return false;
  const auto sha1 = infra::sha1::hex_of_file(target);
  if (!sha1 || !downloads::check_digest("SHA1", *sha1, *entry.hashes->sha1, entry.path))
    return false;
  const auto sha512 = infra::digest::hex_of_file(target, infra::digest::Algorithm::sha512);
  return sha512 && downloads::check_digest("SHA512", *sha512, *entry.hashes->sha512, entry.path);
}

std::expected<void, std::string> download_entry(const infra::http::Client& client,
                                                const MrpackFileEntry& entry,
                                                const fs::path& target) {
  const std::uint64_t max_bytes = TRY(entry_bound(entry));
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку для файла сборки: " + ec.message());
  infra::sha1::Hasher sha1;
  infra::digest::Hasher sha512(infra::digest::Algorithm::sha512);
  // Nothing half-fetched or unverified is ever at the target: the file takes its place only
  // after both digests matched.
  return downloads::save_once(
      client,
      {.url = entry.downloads.front(),
       .max_bytes = max_bytes,
       .cancel = &game::runtime::download_cancel_flag(),
       .on_chunk =
           [&](std::span<const char> chunk) {
             sha1.update(chunk);
             sha512.update(chunk);
           }},
      target, entry_messages(entry), [&]() -> std::expected<void, std::string> {
        TRY(check_download_cancelled());
        TRY(downloads::check_digest("SHA1", sha1.finish_hex(), *entry.hashes->sha1, entry.path));
        return downloads::check_digest("SHA512", sha512.finish_hex(), *entry.hashes->sha512,
                                       entry.path);
      });
}

// The free space of the disk that holds `folder`, or of its nearest folder that exists; none
// when unknown. A disk that reports no size at all (some FUSE drivers give 0 blocks) is of an
// unknown size, not full: a write it cannot take fails with its own error.
std::optional<std::uint64_t> free_space_at(fs::path folder) {
  std::error_code ec;
  while (!folder.empty() && !fs::exists(folder, ec)) folder = folder.parent_path();
  const auto space = fs::space(folder.empty() ? fs::path(".") : folder, ec);
  if (ec || space.capacity == 0) return std::nullopt;
  return space.available;
}

// The instance's folder as it is now: where it was, or where a rename took it since. Its
// folders are never made again at a place it has left.
std::expected<fs::path, std::string> current_folder(std::string_view instance_id,
                                                    const fs::path& last_known) {
  std::error_code ec;
  if (fs::is_directory(last_known, ec)) return last_known;
  const auto found = TRY(game::profiles::find_instance_dir(instance_id));
  if (!found) return std::unexpected(std::string("Папка сборки не найдена"));
  return *found;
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

std::expected<void, std::string> check_index_space(const MrpackIndex& index,
                                                   const fs::path& folder) {
  const auto free = free_space_at(folder);
  if (!free) return {};
  std::uint64_t sum = 0;
  for (const auto& entry : index.files) {
    if (!downloadable(entry) || !entry.file_size) continue;
    const std::uint64_t size = *entry.file_size;
    if (size > *free)
      return std::unexpected("Файл сборки " + entry.path + " (" + infra::text::size_text(size) +
                             ") не помещается на диске: свободно " + infra::text::size_text(*free));
    sum = size > std::numeric_limits<std::uint64_t>::max() - sum
              ? std::numeric_limits<std::uint64_t>::max()
              : sum + size;
  }
  if (sum > *free)
    return std::unexpected("Файлы сборки (" + infra::text::size_text(sum) +
                           ") не помещаются на диске: свободно " + infra::text::size_text(*free));
  return {};
}

std::expected<void, std::string> check_index_bounds(const MrpackIndex& index) {
  for (const auto& entry : index.files)
    if (downloadable(entry)) TRY(entry_bound(entry));
  return {};
}

std::expected<void, std::string> check_index_names(const MrpackIndex& index, const fs::path& folder,
                                                   const infra::unpack::Writer& writer) {
  // An entry is named by its link; two entries for one path that bring the same bytes are one
  // file listed twice, and take the first one's name.
  std::map<std::pair<std::string_view, std::string>, std::string_view> first_link;
  std::vector<infra::unpack::ListedFile> files;
  for (const auto& entry : index.files) {
    if (!downloadable(entry)) continue;
    const std::string bytes = infra::text::ascii_lower(*entry.hashes->sha512);
    const auto link = first_link.try_emplace({entry.path, bytes}, entry.downloads.front());
    files.push_back({entry.path, link.first->second});
  }
  if (auto apart = infra::unpack::check_names_kept_apart(folder, files, &writer); !apart)
    return std::unexpected("Не удалось сохранить файл сборки: " + apart.error().named());
  return {};
}

std::expected<MrpackFilesOutcome, std::string> download_index_files(app::EventSink& events,
                                                                    const MrpackIndex& index,
                                                                    std::string_view instance_id,
                                                                    const fs::path& instance_dir) {
  TRY(check_index_files(index));
  std::uint32_t total = 0;
  for (const auto& entry : index.files)
    if (downloadable(entry)) ++total;
  send_progress(events, "files", 0, total);
  const infra::http::Client client = infra::http::http_client();
  std::uint32_t counter = 0;
  fs::path folder = instance_dir;
  MrpackFilesOutcome outcome;
  for (const auto& entry : index.files) {
    TRY(check_download_cancelled());
    if (!downloadable(entry)) continue;
    send_progress(events, "files", ++counter, total, entry_file_name(entry.path));
    folder = TRY(current_folder(instance_id, folder));
    const fs::path target = *instance_target(folder, entry.path);
    if (already_in_place(entry, target)) continue;
    // One dead link costs its own file only: the others still come.
    if (auto saved = download_entry(client, entry, target); !saved) {
      TRY(check_download_cancelled());
      outcome.failed_files.push_back({entry.path, entry.downloads.front(), saved.error()});
    }
  }
  return outcome;
}

}  // namespace services::modrinth::download
