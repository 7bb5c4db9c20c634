#include "java_runtime/download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "infra/sha1.hpp"
#include "java_runtime/log.hpp"

namespace java_runtime {
namespace {

namespace fs = std::filesystem;

std::string system_text(int error) { return std::system_category().message(error); }

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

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

// Writes the body into the temporary file while counting and hashing it. The file is created
// only once a successful status has arrived.
class TempFileSink : public infra::http::BodySink {
 public:
  enum class Failure { none, status, create, write };

  explicit TempFileSink(fs::path path) : path_(std::move(path)) {}
  ~TempFileSink() override { close(); }

  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    saw_head_ = true;
    if (!head.success()) {
      failure_ = Failure::status;
      status_ = head.status;
      return std::unexpected("status");
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      failure_ = Failure::create;
      error_ = system_text(errno);
      return std::unexpected(error_);
    }
    return {};
  }

  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    std::size_t done = 0;
    while (done < chunk.size()) {
      const ssize_t n = ::write(fd_, chunk.data() + done, chunk.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure_ = Failure::write;
        error_ = system_text(n < 0 ? errno : ENOSPC);
        return std::unexpected(error_);
      }
      done += static_cast<std::size_t>(n);
    }
    hasher_.update(chunk);
    received_ += chunk.size();
    return {};
  }

  // Closes the file, flushed to the disk when the body arrived whole: the install's marker is
  // trusted at every later start, so the files it vouches for must be on the disk before it.
  // A failure to flush or to close is a failed write.
  std::expected<void, std::string> close() {
    if (fd_ < 0) return {};
    const int synced = failure_ == Failure::none ? ::fsync(fd_) : 0;
    const int sync_error = errno;
    const int rc = ::close(fd_);
    fd_ = -1;
    if (synced != 0) return std::unexpected(system_text(sync_error));
    if (rc != 0) return std::unexpected(system_text(errno));
    return {};
  }

  Failure failure() const { return failure_; }
  bool saw_head() const { return saw_head_; }
  int status() const { return status_; }
  const std::string& error() const { return error_; }
  std::uint64_t received() const { return received_; }
  std::string digest() { return hasher_.finish_hex(); }

 private:
  fs::path path_;
  int fd_ = -1;
  Failure failure_ = Failure::none;
  bool saw_head_ = false;
  int status_ = 0;
  std::string error_;
  std::uint64_t received_ = 0;
  infra::sha1::Hasher hasher_;
};

std::expected<void, std::string> attempt(const infra::http::Client& client,
                                         const RuntimeFileDownload& file) {
  const std::string& rel = file.relative_path;
  clear_target(file.target);
  const fs::path temp = download_temp_path(file.target);
  remove_quietly(temp);

  TempFileSink sink(temp);
  infra::http::Request request;
  request.url = file.url;
  auto head = client.stream(request, sink);
  const auto closed = sink.close();
  if (!head) {
    remove_quietly(temp);
    switch (sink.failure()) {
      case TempFileSink::Failure::status:
        return std::unexpected("Ошибка загрузки " + rel + ": " +
                               infra::http::status_text(sink.status()));
      case TempFileSink::Failure::create:
        return std::unexpected("Не удалось создать временный файл " + rel + ": " + sink.error());
      case TempFileSink::Failure::write:
        return std::unexpected("Ошибка записи " + rel + ": " + sink.error());
      case TempFileSink::Failure::none:
        break;
    }
    if (sink.saw_head())
      return std::unexpected("Ошибка чтения потока " + rel + ": " + head.error().message);
    return std::unexpected("Ошибка загрузки " + rel + ": " + head.error().message);
  }
  if (!closed) {
    remove_quietly(temp);
    return std::unexpected("Ошибка записи " + rel + ": " + closed.error());
  }
  if (file.size != 0 && sink.received() != file.size) {
    remove_quietly(temp);
    return std::unexpected("Размер файла " + rel + " не совпадает (ожидалось " +
                           std::to_string(file.size) + ", получено " +
                           std::to_string(sink.received()) + ")");
  }
  if (!file.sha1.empty() && !infra::sha1::hex_equal(sink.digest(), file.sha1)) {
    remove_quietly(temp);
    return std::unexpected("SHA1 не совпадает для " + rel);
  }
  std::error_code ec;
  fs::rename(temp, file.target, ec);
  if (ec) {
    remove_quietly(temp);
    return std::unexpected("Не удалось финализировать " + rel + ": " + ec.message());
  }
  return {};
}

}  // namespace

std::chrono::milliseconds retry_delay(unsigned attempt) {
  const unsigned exponent = std::min(attempt == 0 ? 0u : attempt - 1, 5u);
  return std::chrono::milliseconds(1000LL << exponent);
}

fs::path download_temp_path(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension("download");
  return temp;
}

std::expected<void, std::string> download_java_file(const infra::http::Client& client,
                                                    const RuntimeFileDownload& file,
                                                    const Sleeper& sleep) {
  std::string last_error;
  for (unsigned n = 0; n < DOWNLOAD_ATTEMPTS; ++n) {
    if (n >= 1) {
      const auto delay = retry_delay(n);
      log("Повтор " + std::to_string(n) + "/" + std::to_string(DOWNLOAD_ATTEMPTS) + " для " +
          file.relative_path + " через " + std::to_string(delay.count()) + "ms");
      sleep(delay);
    }
    auto result = attempt(client, file);
    if (result) return {};
    last_error = std::move(result.error());
  }
  return std::unexpected(last_error);
}

}  // namespace java_runtime
