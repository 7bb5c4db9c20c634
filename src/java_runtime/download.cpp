#include "java_runtime/download.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "infra/sha1.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"
#include "java_runtime/log.hpp"
#include "services/game/runtime/downloads.hpp"

namespace java_runtime {
namespace {

namespace fs = std::filesystem;
namespace downloads = services::game::runtime::downloads;

// The target is cleared before each attempt so a half-written file never passes for a good one.
void clear_target(const fs::path& target) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  if (ec || !fs::exists(status)) return;
  if (fs::is_regular_file(status) || fs::is_symlink(status))
    fs::remove(target, ec);
  else
    fs::remove_all(target, ec);
}

std::string size_mismatch(const std::string& rel, std::uint64_t expected, std::string received) {
  return "Размер файла " + rel + " не совпадает (ожидалось " + std::to_string(expected) +
         ", получено " + received + ")";
}

downloads::OnceMessages messages_for(const RuntimeFileDownload& file) {
  const std::string& rel = file.relative_path;
  // A body past the declared size is refused before the rest of it arrives: how much more it
  // would have brought is not known.
  return {.no_response = "Ошибка загрузки " + rel + ": ",
          .status = "Ошибка загрузки " + rel + ": {}",
          .too_large = file.size != 0
                           ? size_mismatch(rel, file.size, "больше")
                           : downloads::too_large_message("Файл " + rel, file.size_bound),
          .broken = "Ошибка чтения потока " + rel + ": ",
          .write = "Ошибка записи " + rel + ": ",
          .create = "Не удалось создать временный файл " + rel + ": ",
          .place = "Не удалось финализировать " + rel + ": "};
}

std::expected<void, std::string> attempt(const infra::http::Client& client,
                                         const RuntimeFileDownload& file, std::uint64_t max_bytes) {
  clear_target(file.target);
  infra::remove_quietly(old_temp_path(file.target));
  std::uint64_t received = 0;
  infra::sha1::Hasher sha1;
  // The install's completion marker vouches for every file it finds, so each is on the disk
  // before it takes its place. No progress is reported; the user's cancel of the job stops the
  // transfer, also while it waits for the answer.
  const downloads::StreamOnce download{
      .url = file.url,
      .max_bytes = max_bytes,
      .cancel = &services::game::runtime::download_cancel_flag(),
      .on_chunk =
          [&](std::span<const char> chunk) {
            received += chunk.size();
            sha1.update(chunk);
          },
      .flush_to_disk = true,
  };
  return downloads::save_once(
      client, download, file.target, messages_for(file), [&]() -> std::expected<void, std::string> {
        if (file.size != 0 && received != file.size)
          return std::unexpected(
              size_mismatch(file.relative_path, file.size, std::to_string(received)));
        if (!file.sha1.empty() && !infra::sha1::hex_equal(sha1.finish_hex(), file.sha1))
          return std::unexpected("SHA1 не совпадает для " + file.relative_path);
        return {};
      });
}

}  // namespace

std::chrono::milliseconds retry_delay(unsigned attempt) {
  const unsigned exponent = std::min(attempt == 0 ? 0u : attempt - 1, 5u);
  return std::chrono::milliseconds(1000LL << exponent);
}

std::expected<void, std::string> unless_cancelled() {
  if (services::game::runtime::download_cancelled()) return downloads::cancelled();
  return {};
}

void sleep_unless_cancelled(std::chrono::milliseconds duration) {
  services::game::runtime::sleep_unless_cancelled(duration);
}

fs::path old_temp_path(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension("download");
  return temp;
}

std::expected<void, std::string> download_java_file(const infra::http::Client& client,
                                                    const RuntimeFileDownload& file,
                                                    const Sleeper& sleep) {
  // A declared size past the file's bound is refused before anything is fetched.
  const std::uint64_t max_bytes = TRY(downloads::declared_body_bound(
      "Файл " + file.relative_path, file.size != 0 ? std::optional(file.size) : std::nullopt,
      file.size_bound));
  // What an attempt killed with the process left beside the target.
  infra::remove_stale_temp_files(file.target);
  std::string last_error;
  for (unsigned n = 0; n < DOWNLOAD_ATTEMPTS; ++n) {
    if (n >= 1) {
      const auto delay = retry_delay(n);
      log("Повтор " + std::to_string(n) + "/" + std::to_string(DOWNLOAD_ATTEMPTS) + " для " +
          file.relative_path + " через " + std::to_string(delay.count()) + "ms");
      sleep(delay);
    }
    // A cancelled download is not tried again.
    TRY(unless_cancelled());
    auto result = attempt(client, file, max_bytes);
    if (result) return {};
    TRY(unless_cancelled());
    last_error = std::move(result.error());
  }
  return std::unexpected(last_error);
}

}  // namespace java_runtime
