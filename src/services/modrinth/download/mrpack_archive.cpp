#include "services/modrinth/download/mrpack_archive.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "app/relative_path.hpp"
#include "infra/digest.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "models/events.hpp"
#include "services/modrinth/download/modrinth_file.hpp"
#include "services/modrinth/download/mrpack_import.hpp"

namespace services::modrinth::download {
namespace {

namespace fs = std::filesystem;

std::vector<std::string_view> mrpack_path_components(std::string_view relative) {
  std::vector<std::string_view> parts;
  while (!relative.empty()) {
    const auto cut = relative.find_first_of("/\\");
    const std::string_view part = relative.substr(0, cut);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (cut == std::string_view::npos) break;
    relative.remove_prefix(cut + 1);
  }
  return parts;
}

bool is_launcher_file(std::string_view relative) {
  const auto parts = mrpack_path_components(relative);
  if (parts.empty()) return true;
  if (infra::text::equals_ascii_ci(parts.front(), ".launcher")) return true;
  if (parts.size() != 1) return false;
  for (std::string_view own :
       {"config.json", "config.json.bak", "settings.json", "settings.json.bak"})
    if (infra::text::equals_ascii_ci(parts.front(), own)) return true;
  return false;
}

std::expected<void, std::string> make_parent(const fs::path& target, std::string_view message) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected(std::string(message) + ec.message());
  return {};
}

bool unsupported_on_client(const MrpackFileEntry& entry) {
  return entry.env && entry.env->client == "unsupported";
}

bool downloadable(const MrpackFileEntry& entry, const fs::path& instance_dir) {
  return !entry.downloads.empty() && !entry.downloads.front().empty() &&
         !unsupported_on_client(entry) && instance_target(instance_dir, entry.path).has_value();
}

std::string entry_file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The pack's digests, when it gives them, against the downloaded bytes.
std::expected<void, std::string> check_entry_hashes(const MrpackFileEntry& entry,
                                                    std::string_view bytes) {
  if (!entry.hashes) return {};
  if (entry.hashes->sha1) TRY(check_sha1(bytes, *entry.hashes->sha1, entry.path));
  if (entry.hashes->sha512) {
    const std::string actual = infra::sha512::hex_of(bytes);
    if (!infra::text::equals_ascii_ci(actual, *entry.hashes->sha512))
      return std::unexpected("SHA512 не совпал для " + entry.path + " (ожидалось " +
                             *entry.hashes->sha512 + ", получено " + actual + ")");
  }
  return {};
}

std::expected<void, std::string> download_entry(const infra::http::Client& client,
                                                const MrpackFileEntry& entry,
                                                const fs::path& target) {
  TRY(make_parent(target, "Не удалось создать папку для файла сборки: "));
  const std::string& url = entry.downloads.front();
  auto response = client.get(url);
  if (!response) return std::unexpected("Ошибка скачивания файла из Modrinth: " + response.error());
  TRY(check_download_cancelled());
  if (!response->success())
    return std::unexpected("Modrinth вернул ошибку " + infra::http::status_text(response->status) +
                           " при скачивании " + url);
  TRY(check_download_cancelled());
  TRY(check_entry_hashes(entry, response->body));
  if (auto written = infra::fs_atomic::replace_whole(target, response->body); !written)
    return std::unexpected("Не удалось сохранить файл сборки: " + written.error());
  return {};
}

}  // namespace

void send_progress(app::EventSink& events, std::string phase, std::optional<std::uint32_t> current,
                   std::optional<std::uint32_t> total, std::optional<std::string> message) {
  models::events::MrpackImportProgressPayload payload;
  payload.phase = std::move(phase);
  payload.current = current;
  payload.total = total;
  payload.message = std::move(message);
  events.emit(models::events::MrpackImportProgressPayload::event_name,
              models::events::to_json(payload));
}

std::expected<infra::ZipReader, std::string> open_mrpack(const fs::path& path) {
  infra::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    return std::unexpected("Не удалось открыть .mrpack: " + std::string(std::strerror(errno)));
  auto reader = infra::ZipReader::from_file(std::move(fd));
  if (!reader) return std::unexpected("Ошибка чтения .mrpack: " + reader.error());
  return reader;
}

std::optional<fs::path> instance_target(const fs::path& instance_dir, std::string_view relative) {
  if (is_launcher_file(relative)) return std::nullopt;
  auto joined = app::paths::join_inside(instance_dir, relative);
  if (!joined) return std::nullopt;
  return *joined;
}

std::expected<std::string, std::string> read_index_text(infra::ZipReader& reader) {
  auto text = reader.read_all(MAX_INDEX_BYTES);
  if (!text) return std::unexpected("Ошибка чтения modrinth.index.json: " + text.error());
  if (!infra::utf8::is_valid(*text))
    return std::unexpected(std::string("Ошибка чтения modrinth.index.json: не UTF-8"));
  return text;
}

std::expected<std::optional<std::string>, std::string> find_index_text(infra::ZipReader& reader) {
  for (;;) {
    TRY(check_download_cancelled());
    auto entry = reader.next();
    if (!entry) return std::unexpected("Ошибка чтения entry .mrpack: " + entry.error());
    if (!*entry) return std::nullopt;
    if ((*entry)->name == INDEX_NAME) return TRY(read_index_text(reader));
  }
}

std::expected<MrpackIndex, std::string> parse_index(std::string_view text) {
  auto index = json::read<MrpackIndex>(text);
  if (!index) return std::unexpected("Ошибка разбора modrinth.index.json: " + index.error());
  return index;
}

std::expected<void, std::string> extract_if_override(infra::ZipReader& reader,
                                                     const infra::ZipEntryHeader& entry,
                                                     const fs::path& instance_dir,
                                                     std::string_view folder) {
  const std::string_view name = entry.name;
  if (!entry.is_file || !name.starts_with(folder) || name.ends_with('/')) return {};
  const auto target = instance_target(instance_dir, name.substr(folder.size()));
  if (!target) return {};
  TRY(make_parent(*target, "Не удалось создать папку override: "));
  auto bytes = reader.read_all(MAX_OVERRIDE_BYTES);
  if (!bytes) return std::unexpected("Ошибка распаковки override: " + bytes.error());
  if (auto written = infra::fs_atomic::replace_whole(*target, *bytes); !written)
    return std::unexpected("Не удалось создать файл override: " + written.error());
  return {};
}

std::expected<void, std::string> download_index_files(app::EventSink& events,
                                                      const MrpackIndex& index,
                                                      const fs::path& instance_dir) {
  std::uint32_t total = 0;
  for (const auto& entry : index.files)
    if (downloadable(entry, instance_dir)) ++total;
  send_progress(events, "files", 0, total);
  const infra::http::Client client = infra::http::http_client();
  std::uint32_t counter = 0;
  for (const auto& entry : index.files) {
    TRY(check_download_cancelled());
    if (!downloadable(entry, instance_dir)) continue;
    send_progress(events, "files", ++counter, total, entry_file_name(entry.path));
    TRY(download_entry(client, entry, *instance_target(instance_dir, entry.path)));
  }
  return {};
}

}  // namespace services::modrinth::download
