/*
 * Fetches an installer jar in one attempt and offers a separate check of a file's first bytes. The
 * response head is judged first, and only an acceptable one lets the body stream into a ".part"
 * file. Afterwards the same head is examined again to choose the error text. A complete body is
 * closed, inflated when it starts with the gzip signature, reported as progress and finally
 * renamed to the destination. The cancel flag is read before the file is opened and again before
 * the destination is touched.
 */
#include "services/game/runtime/downloads/forge_installer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "infra/temp_file.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "models/events.hpp"
#include "services/game/console.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/gunzip.hpp"

namespace services::game::runtime::downloads {
namespace {

namespace fs = std::filesystem;

// The open temporary file; closed when it goes away, but never removed by itself: after a
// broken transfer or a failed write it stays for the next attempt to truncate.
class PartFile {
 public:
  // Takes over the descriptor: from here on only this object closes it.
  explicit PartFile(int fd) : fd_(fd) {}
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  std::expected<void, std::string> write_all(std::string_view bytes) {
    return infra::write_all(fd_, bytes);
  }

  std::expected<void, std::string> close() {
    // The member becomes -1 before the close, so the destructor cannot close the same number again
    // after another open has reused it. EINTR is not taken as a failure, and the close is not
    // repeated.
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return std::unexpected(system_text(errno));
    return {};
  }

 private:
  int fd_;
};

// Keeps the head and, only for a response that can be an installer, streams the body into the
// temporary file. Any other response is refused at its head, so not one byte of an error page
// (or of a body past the bound) is read.
class InstallerSink final : public infra::http::BodySink {
 public:
  // The sink only refers to `part`, which must outlive it.
  explicit InstallerSink(PartFile& part) : part_(part) {}

  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    // Stored before the verdict, so a refused head is still there for the caller to pick its
    // message from.
    head_ = head;
    if (!acceptable(head)) return std::unexpected(std::string("refused"));
    return {};
  }
  // Only a body whose length was announced within the bound gets here, and the client ends it
  // at that length.
  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    if (auto written = part_.write_all(std::string_view(chunk.data(), chunk.size())); !written) {
      // Kept apart from the stream's own error, so the caller can tell a failed write from a
      // broken transfer.
      write_error_ = written.error();
      return written;
    }
    // Chunks can be of any length, so the signature is gathered across them: after a first chunk
    // of 1 byte, `start_` holds 1 and takes min(2 - 1, size) = 1 more from the next.
    if (start_.size() < 2)
      start_.append(chunk.data(), std::min<std::size_t>(2 - start_.size(), chunk.size()));
    received_ += chunk.size();
    return {};
  }

  const std::optional<infra::http::ResponseHead>& head() const { return head_; }
  const std::optional<std::string>& write_error() const { return write_error_; }
  std::uint64_t received() const { return received_; }
  bool gzipped() const { return starts_with_gzip_signature(start_); }

  static std::string content_type(const infra::http::ResponseHead& head) {
    auto value = head.header("content-type");
    // A missing header and one with unprintable bytes give the same placeholder, which `is_html`
    // does not match, so neither refuses the response by itself.
    if (!value) return "<нет>";
    // Bytes from 0x80 up are rejected whether `char` is signed or not: as negative values they
    // fall below 0x20, as positive ones they exceed 0x7E.
    for (const char c : *value)
      if (c != '\t' && (c < 0x20 || c > 0x7E)) return "<нет>";
    return std::string(*value);
  }
  static bool is_html(std::string_view content_type) {
    return infra::text::ascii_lower(content_type).starts_with("text/html");
  }
  static std::uint64_t announced(const infra::http::ResponseHead& head) {
    // A response without a length counts as 0 and so fails the lower bound.
    return head.content_length.value_or(0);
  }
  // Both bounds are inclusive: 1,000,000 bytes pass and 999,999 do not. The caller repeats these
  // conditions one by one to word the refusal, so a condition added here needs its own message
  // there.
  static bool acceptable(const infra::http::ResponseHead& head) {
    return head.success() && !is_html(content_type(head)) &&
           announced(head) >= MIN_INSTALLER_BYTES && announced(head) <= MAX_FORGE_INSTALLER_BYTES;
  }

 private:
  PartFile& part_;
  std::optional<infra::http::ResponseHead> head_;
  std::optional<std::string> write_error_;
  std::uint64_t received_ = 0;
  std::string start_;  // the first two bytes
};

// Replaces the compressed body at `part_path` by what it inflates to, within the bound of an
// installer, and gives that size. A failure leaves no file.
std::expected<std::uint64_t, std::string> inflate_in_place(const fs::path& part_path,
                                                           const fs::path& destination,
                                                           std::uint64_t compressed) {
  // The output goes to a second temporary file because the compressed one is still being read. It
  // replaces `part_path` only once complete, so the caller's final rename is the same for plain
  // and gzipped bodies.
  auto plain = infra::TempFile::create_beside(destination);
  if (!plain) return std::unexpected("Ошибка записи: " + plain.error());
  infra::unpack::Budget budget(destination.filename().string(), compressed, GZIP_UNPACK_LIMITS);
  auto size = gunzip_file(part_path, *plain, budget);
  if (size) {
    auto placed = plain->rename_to(part_path);
    if (placed) return *size;
    // A failed rename is flagged as a write error, which gives it the same prefix as a failed
    // write rather than the gzip one.
    size = std::unexpected(GunzipError{true, placed.error().message()});
  }
  // The compressed body is of no use to a later attempt.
  remove_quietly(part_path);
  if (size.error().write) return std::unexpected("Ошибка записи: " + size.error().message);
  return std::unexpected("Ошибка распаковки gzip (Forge installer): " + size.error().message);
}

void emit_progress(app::EventSink& app, std::string_view version_id, std::uint64_t written,
                   std::uint64_t announced) {
  models::events::DownloadProgressPayload payload;
  payload.version_id = std::string(version_id);
  payload.downloaded = written;
  payload.total = announced;
  // An announced size of 0 would divide by zero and is shown as 0 percent. Otherwise the ratio is
  // taken in double and narrowed last: 3,000,000 of 4,000,000 gives 75.
  payload.percent = announced == 0 ? 0.0f
                                   : static_cast<float>(static_cast<double>(written) /
                                                        static_cast<double>(announced) * 100.0);
  // An event that cannot be sent must not fail a download whose body has already arrived.
  try {
    app.emit(models::events::DownloadProgressPayload::event_name, models::events::to_json(payload));
  } catch (...) {
  }
}

}  // namespace

std::expected<std::uint64_t, std::string> download_forge_installer_once(
    const infra::http::Client& client, std::string_view url, const fs::path& destination,
    std::string_view version_id, app::EventSink& app) {
  // A bare file name has an empty parent, for which there is no folder to make.
  if (const fs::path parent = destination.parent_path(); !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected("Не удалось создать папку: " + ec.message());
  }
  if (download_cancelled()) return cancelled();

  fs::path part_path = destination;
  // The extension is replaced, not added to: "installer.jar" is fetched as "installer.part" in the
  // same folder, which lets the last step be a plain rename.
  part_path.replace_extension("part");
  // Truncation discards whatever an earlier attempt left behind, so a transfer starts from byte 0
  // and is never resumed.
  const int fd = ::open(part_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected("Не удалось создать файл: " + system_text(errno));
  PartFile part(fd);

  // Asks for the body uncompressed. A server may still send gzip, which is why the first bytes are
  // examined after the transfer.
  infra::http::Request request{.url = std::string(url),
                               .headers = {{"Accept-Encoding", "identity"}},
                               .cancel = &download_cancel_flag()};
  InstallerSink sink(part);
  auto streamed = client.stream(request, sink);
  const auto& head = sink.head();
  // For outcomes that leave nothing worth keeping: the temporary file goes at once. Failed
  // transfers and writes return directly instead, and their file stays.
  const auto refused = [&](std::string message) {
    remove_quietly(part_path);
    return std::unexpected(std::move(message));
  };
  // Without a head there is no response to judge, only the transport's error.
  if (!streamed && !head) {
    if (streamed.error().kind == infra::http::FailureKind::cancelled)
      return refused(std::string(CANCELLED_MESSAGE));
    return std::unexpected("Ошибка запроса Forge installer: " + streamed.error().message);
  }

  // The head comes before the stream's result because a refusal in `on_head` ends the stream with
  // an error too. Checked the other way round, a missing version would be reported as a broken
  // transfer.
  if (!head->success()) {
    // 404 and any 5xx read as a missing version; another failure such as 403 keeps its number in
    // the message.
    if (head->status == 404 || (head->status >= 500 && head->status <= 599))
      return refused(std::string(FORGE_NOT_FOUND));
    return refused("HTTP " + infra::http::status_text(head->status) +
                   " при запросе Forge installer");
  }
  const std::string content_type = InstallerSink::content_type(*head);
  console::log_to_console(app, "[Forge] Content-Type installer: " + content_type);
  if (InstallerSink::is_html(content_type)) return refused(std::string(FORGE_NOT_FOUND));
  const std::uint64_t announced = InstallerSink::announced(*head);
  if (announced < MIN_INSTALLER_BYTES) return refused(std::string(FORGE_NOT_FOUND));
  if (announced > MAX_FORGE_INSTALLER_BYTES)
    return refused(too_large_message("Forge installer", MAX_FORGE_INSTALLER_BYTES));
  // The head was acceptable, so the failure happened in the body: a cancel, a failed write or a
  // broken transfer, told apart in that order.
  if (!streamed) {
    if (streamed.error().kind == infra::http::FailureKind::cancelled)
      return refused(std::string(CANCELLED_MESSAGE));
    if (sink.write_error()) return std::unexpected("Ошибка записи: " + *sink.write_error());
    return std::unexpected("Ошибка чтения потока: " + streamed.error().message);
  }

  // Closed before the file is read back or renamed, so an error reported only at close still stops
  // the attempt.
  if (auto closed = part.close(); !closed)
    return std::unexpected("Ошибка записи: " + closed.error());
  std::uint64_t written = sink.received();
  if (sink.gzipped()) written = TRY(inflate_in_place(part_path, destination, written));
  // Inflating may take a while, so the flag is read once more while an existing destination is
  // still untouched.
  if (download_cancelled()) return refused(std::string(CANCELLED_MESSAGE));
  emit_progress(app, version_id, written, announced);

  remove_quietly(destination);
  std::error_code ec;
  fs::rename(part_path, destination, ec);
  if (ec) return std::unexpected("Не удалось переместить файл: " + ec.message());
  return written;
}

std::expected<bool, std::string> file_starts_with_pk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected("Не удалось открыть файл для проверки заголовка: " + system_text(errno));
  unsigned char head[4];
  ssize_t got = 0;
  do {
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  // Saved first, since `close` may overwrite `errno`.
  const int error = errno;
  ::close(fd);
  if (got < 0)
    return std::unexpected("Не удалось прочитать заголовок файла: " + system_text(error));
  // A file of 0 or 1 bytes cannot hold the signature: that is a plain "no", not an error.
  if (got < 2) return false;
  return head[0] == 0x50 && head[1] == 0x4B;
}

}  // namespace services::game::runtime::downloads
