// One URL to one verified file.
#include <sys/stat.h>

#include <system_error>

#include "infra/bounded_body.hpp"
#include "infra/fs_query.hpp"
#include "infra/sha1.hpp"
#include "infra/sha1_pipe.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/status_body.hpp"

namespace services::game::runtime::downloads {
namespace {

namespace fs = std::filesystem;

// A body this large (a client jar) is fetched while little else runs: it is hashed and written
// on two threads beside the one receiving it. Smaller files come many at a time and already keep
// the cores busy, where more threads per file only cost.
constexpr std::uint64_t HASHED_BESIDE = 16 * 1024 * 1024;

// One stat: nothing there, or whether it is a non-empty regular file.
enum class Found { nothing, usable, unusable };
Found look_at(const fs::path& p) {
  struct ::stat st {};
  if (::stat(p.c_str(), &st) != 0) return Found::nothing;
  return S_ISREG(st.st_mode) && st.st_size > 0 ? Found::usable : Found::unusable;
}

// Whether a file at the destination already verifies; a present file that is empty or does not
// match is removed.
std::expected<bool, std::string> verifies(const fs::path& destination,
                                          const std::optional<std::string>& expected) {
  if (!expected) return true;
  auto actual = TRY(sha1_hex_of_file(destination));
  return infra::sha1::hex_equal(actual, *expected);
}

std::expected<bool, std::string> keep_present_file(const fs::path& destination,
                                                   const std::optional<std::string>& expected) {
  const Found found = look_at(destination);
  if (found == Found::nothing) return false;
  if (found == Found::unusable) {
    remove_quietly(destination);
    return false;
  }
  auto ok = verifies(destination, expected);
  if (ok && !*ok) remove_quietly(destination);
  return ok;
}

// The attempt's temporary file. Its folder is made only when the file cannot be created, so a
// download into a present folder looks at nothing.
std::expected<infra::TempFile, std::string> temp_file_beside(const fs::path& destination,
                                                             int folder) {
  if (auto temp = infra::TempFile::create_beside(destination, folder)) return temp;
  if (const fs::path parent = destination.parent_path(); !parent.empty()) {
    std::error_code ec;
    if (fs::create_directories(parent, ec); ec)
      return std::unexpected("Не удалось создать папку: " + ec.message());
  }
  auto temp = infra::TempFile::create_beside(destination, folder);
  if (!temp) return std::unexpected("Не удалось создать файл: " + temp.error());
  return temp;
}

// Receives one attempt's response: a success streams into the temporary file through the hash;
// any other status keeps its body for the message. The bytes it counted stay counted only when
// the file is put in place; a failed attempt takes them back, so a retried file counts once.
class AttemptSink final : public infra::http::BodySink {
 public:
  // `max_bytes`: the declared size, or the file's bound where none is declared.
  AttemptSink(infra::TempFile& file, DownloadProgress& progress, std::uint64_t max_bytes)
      : file_(file), progress_(progress), max_bytes_(max_bytes) {}
  ~AttemptSink() override {
    if (!kept_) uncount();
  }
  AttemptSink(const AttemptSink&) = delete;
  AttemptSink& operator=(const AttemptSink&) = delete;

  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    success_ = head.success();
    if (success_) file_total_ = progress_.file_total(head.content_length);
    if (success_ && head.content_length && *head.content_length >= HASHED_BESIDE)
      pipe_.emplace(file_.descriptor());
    content_length_ = head.content_length;
    if (success_ && head.content_length && past_bound(*head.content_length)) return oversized();
    return {};
  }

  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    if (!success_) {
      status_body_.append(chunk);
      return {};
    }
    if (download_cancelled()) {
      cancelled_ = true;
      return std::unexpected(std::string(CANCELLED_MESSAGE));
    }
    if (past_bound(received_ + chunk.size())) return oversized();
    if (pipe_) {
      if (!pipe_->update(chunk)) return failed_write(pipe_->finish_writing().error());
    } else {
      const bool ends_body = content_length_ && received_ + chunk.size() == *content_length_;
      if (auto written = ends_body ? file_.write_last(chunk) : file_.write(chunk); !written)
        return failed_write(std::move(written.error()));
      hasher_.update(chunk);
    }
    received_ += chunk.size();
    progress_.chunk(chunk.size(), received_, file_total_);
    return {};
  }

  // A failed answer is read only as far as its message keeps it.
  bool has_enough() const override { return !success_ && status_body_.full(); }

  void body_ended() { progress_.file_finished(received_, file_total_); }
  // The file is in place: its bytes stay counted.
  void keep_counted() { kept_ = true; }
  // The attempt failed: its bytes leave the count (once).
  void uncount() {
    progress_.take_back(received_ - uncounted_);
    uncounted_ = received_;
  }
  // Every byte of the body in the file (the pipe's writer done); the write failure otherwise.
  std::expected<void, std::string> finish_writing() {
    if (!pipe_) return {};
    return pipe_->finish_writing();
  }

  bool cancelled() const { return cancelled_; }
  bool oversized_body() const { return oversized_; }
  const std::optional<std::string>& write_error() const { return write_error_; }
  std::uint64_t received() const { return received_; }
  std::string sha1() { return pipe_ ? pipe_->finish_hex() : hasher_.finish_hex(); }
  std::string status_body() const { return status_body_.text(); }

 private:
  bool past_bound(std::uint64_t size) const { return size > max_bytes_; }
  std::unexpected<std::string> failed_write(std::string error) {
    write_error_ = error;
    return std::unexpected(std::move(error));
  }
  std::unexpected<std::string> oversized() {
    oversized_ = true;
    return std::unexpected(std::string("body longer than declared"));
  }

  infra::TempFile& file_;
  DownloadProgress& progress_;
  std::uint64_t max_bytes_;
  bool oversized_ = false;
  bool success_ = false;
  std::uint64_t file_total_ = 0;
  std::optional<std::uint64_t> content_length_;
  std::uint64_t received_ = 0;
  std::uint64_t uncounted_ = 0;
  bool kept_ = false;
  infra::sha1::Hasher hasher_;
  std::optional<infra::sha1::HashPipe> pipe_;
  infra::http::StatusBody status_body_;
  bool cancelled_ = false;
  std::optional<std::string> write_error_;
};

// Puts the verified temporary file in place. Another download of the same file may have
// finished first: its copy stands when it verifies.
std::expected<std::uint64_t, std::string> move_into_place(infra::TempFile& temp,
                                                          const FileDownload& file,
                                                          std::uint64_t received) {
  // The usual case, nothing there yet, costs one rename and no stat.
  auto placed = temp.rename_to_new(file.destination);
  if (placed) return received;
  if (placed.error() == std::errc::file_exists ||
      (placed.error() == std::errc::not_supported && infra::fs_query::exists(file.destination))) {
    auto ok = TRY(verifies(file.destination, file.expected_sha1));
    if (ok) return received;
    remove_quietly(file.destination);
  }
  auto renamed = temp.rename_to(file.destination);
  if (renamed) return received;
  if (infra::fs_query::exists(file.destination)) {
    auto ok = TRY(verifies(file.destination, file.expected_sha1));
    if (ok) return received;
  }
  return std::unexpected("Не удалось финализировать файл: " + renamed.error().message() +
                         " (url: " + file.url + ", target: " + file.destination.string() + ")");
}

}  // namespace

std::expected<std::uint64_t, std::string> download_file_checked(const infra::http::Client& client,
                                                                const FileDownload& file,
                                                                DownloadProgress& progress,
                                                                const Waits& waits) {
  const infra::http::Request request{
      .url = file.url, .stall_timeout = waits.stall, .cancel = &download_cancel_flag()};
  // A declared size past the file's bound is refused before anything is fetched.
  const std::uint64_t max_bytes = TRY(declared_body_bound(
      "Файл " + file.destination.string(),
      file.declared_size != 0 ? std::optional(file.declared_size) : std::nullopt, file.size_bound));

  for (unsigned n = 0;; ++n) {
    const bool last = n + 1 >= file.max_attempts;
    if (download_cancelled()) return cancelled();

    if (n > 0 || !file.seen_absent) {
      auto kept = TRY(keep_present_file(file.destination, file.expected_sha1));
      if (kept) return 0;
    }
    if (n == 0 && !file.folder_swept) infra::remove_stale_temp_files(file.destination);

    auto temp = TRY(temp_file_beside(file.destination, file.folder));
    // Every return below leaves through `temp`'s destructor, which removes the file unless it
    // was moved into place.
    AttemptSink sink(temp, progress, max_bytes);
    auto head = client.stream(request, sink);
    // Whether this attempt is given up for another one after `wait`: its file and its bytes go
    // first, so nothing of it stays counted while the next one waits.
    const auto try_again = [&](std::chrono::milliseconds wait) {
      if (last) return false;
      temp.remove();
      sink.uncount();
      waits.sleep(wait);
      return true;
    };

    const infra::http::ResponseHead* failed = nullptr;
    std::string body;
    if (!head) {
      const auto& error = head.error();
      if (sink.cancelled() || error.kind == infra::http::FailureKind::cancelled) return cancelled();
      if (sink.write_error()) return std::unexpected("Ошибка записи: " + *sink.write_error());
      if (sink.oversized_body()) {
        // Past a bound of the launcher's own, another answer would only be as large.
        if (file.declared_size == 0)
          return std::unexpected(
              too_large_message("Файл " + file.destination.string(), file.size_bound));
        if (try_again(checksum_retry_wait(n))) continue;
        return std::unexpected("Размер не совпал для " + file.destination.string() +
                               " (ожидалось " + std::to_string(file.declared_size) +
                               " байт, получено больше)");
      }
      if (!error.head) {
        if (try_again(retry_wait(n))) continue;
        return std::unexpected("Ошибка загрузки " + file.url + ": " + error.message);
      }
      if (error.head->success()) {
        // A body that broke off on the way is fetched again like a missing response.
        if (error.kind == infra::http::FailureKind::interrupted && try_again(retry_wait(n)))
          continue;
        return std::unexpected("Ошибка чтения потока: " + error.message);
      }
      failed = &*error.head;
      body = std::string(BODY_UNAVAILABLE);
    } else if (!head->success()) {
      failed = &*head;
      body = sink.status_body();
    }

    if (failed) {
      if (is_retried_status(failed->status) &&
          try_again(infra::retry::status_retry_wait(*failed, n, std::chrono::system_clock::now())))
        continue;
      return std::unexpected(status_message(failed->status, file.url, body));
    }

    sink.body_ended();
    if (auto written = sink.finish_writing(); !written)
      return std::unexpected("Ошибка записи: " + written.error());
    if (auto closed = temp.close(); !closed)
      return std::unexpected("Ошибка записи: " + closed.error());
    if (file.expected_sha1) {
      const std::string actual = sink.sha1();
      if (!infra::sha1::hex_equal(actual, *file.expected_sha1)) {
        if (try_again(checksum_retry_wait(n))) continue;
        return std::unexpected(
            digest_mismatch("SHA1", file.destination.string(), *file.expected_sha1, actual));
      }
    }
    auto placed = move_into_place(temp, file, sink.received());
    if (placed) sink.keep_counted();
    return placed;
  }
}

}  // namespace services::game::runtime::downloads
