// Single attempts for callers that word their own failures: a file streamed to disk, a small
// document held whole, each refused past its bound.
#include <utility>

#include "infra/file_lock.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::game::runtime::downloads {
namespace {

namespace fs = std::filesystem;

// Streams a successful body into the file; any other answer is refused at its head, so not one
// byte of an error page is read.
class OnceSink final : public infra::http::BodySink {
 public:
  // Keeps references only, so the file and the download description must outlive the sink.
  OnceSink(infra::TempFile& file, const StreamOnce& download) : file_(file), download_(download) {}

  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    if (!head.success()) return std::unexpected(std::string("status"));
    // A declared length past the bound is refused before any of the body is written. Without a
    // Content-Length, the running count in on_chunk is what enforces the bound.
    if (head.content_length && *head.content_length > download_.max_bytes) return refuse();
    if (download_.on_head) download_.on_head(head);
    return {};
  }

  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    // The flag is looked at once per chunk, before the write. The outcome is remembered in the
    // sink, so that stream_into can tell this refusal from the sink's other ones.
    if (download_.cancel && download_.cancel->load()) {
      cancelled_ = true;
      return std::unexpected(std::string(CANCELLED_MESSAGE));
    }
    // Written as a subtraction so that it cannot overflow: received_ never exceeds max_bytes,
    // because it grows only after this test. With a bound of 100 and 90 received, a chunk of 10
    // passes and one of 11 is refused without being written in part.
    if (chunk.size() > download_.max_bytes - received_) return refuse();
    if (auto written = file_.write(chunk); !written) {
      write_error_ = written.error();
      return std::unexpected(std::move(written.error()));
    }
    // Counted and shown to the caller's hook only after the write succeeded, so the hook sees
    // exactly the bytes handed to the file, in order.
    received_ += chunk.size();
    if (download_.on_chunk) download_.on_chunk(chunk);
    return {};
  }

  // These three are read once the transfer has ended, to sort a refusal by its cause.
  bool cancelled() const { return cancelled_; }
  bool too_large() const { return too_large_; }
  const std::optional<std::string>& write_error() const { return write_error_; }

 private:
  std::unexpected<std::string> refuse() {
    too_large_ = true;
    return std::unexpected(std::string("body too large"));
  }

  infra::TempFile& file_;
  const StreamOnce& download_;
  std::uint64_t received_ = 0;
  bool cancelled_ = false;
  bool too_large_ = false;
  std::optional<std::string> write_error_;
};

std::unexpected<OnceError> once_error(OnceFailure kind, std::string message = {}, int status = 0) {
  return std::unexpected(OnceError{kind, std::move(message), status});
}

// What a transfer that ended without a whole successful body amounts to.
std::unexpected<OnceError> failure_of(const infra::http::TransferError& error, bool cancelled,
                                      bool too_large) {
  // The order of the tests decides the answer. A sink's refusal also arrives as a transfer error,
  // so cancellation and size come first: a body refused for its length has a successful head and
  // would otherwise count as broken. After them, no head means no response, an unsuccessful head
  // such as 404 gives its status, and a successful head means the body was cut short.
  if (cancelled || error.kind == infra::http::FailureKind::cancelled)
    return once_error(OnceFailure::cancelled, std::string(CANCELLED_MESSAGE));
  if (too_large) return once_error(OnceFailure::too_large);
  if (!error.head) return once_error(OnceFailure::no_response, error.message);
  if (!error.head->success()) return once_error(OnceFailure::status, {}, error.head->status);
  return once_error(OnceFailure::broken, error.message);
}

// Streams the GET into `file`, which it closes once the body is whole; a file that `held` holds
// locked is handed to that hold instead, since closing it could let the lock go.
std::expected<void, OnceError> stream_into(const infra::http::Client& client,
                                           const StreamOnce& download, infra::TempFile& file,
                                           const infra::UniqueFd* held = nullptr) {
  const infra::http::Request request{
      .url = download.url, .stall_timeout = download.stall, .cancel = download.cancel};
  OnceSink sink(file, download);
  auto head = client.stream(request, sink);
  if (!head) {
    // Looked at before failure_of, which knows nothing of disk errors and would report a full disk
    // as a broken transfer.
    if (sink.write_error()) return once_error(OnceFailure::write, *sink.write_error());
    return failure_of(head.error(), sink.cancelled(), sink.too_large());
  }
  if (!head->success()) return once_error(OnceFailure::status, {}, head->status);
  // Has to come before the file is closed or handed over, and so before the caller renames it: the
  // final name should not reach the disk ahead of the contents.
  if (download.flush_to_disk)
    if (auto flushed = file.flush_to_disk(); !flushed)
      return once_error(OnceFailure::write, std::move(flushed.error()));
  if (held) {
    auto open = file.end_writing();
    if (!open) return once_error(OnceFailure::write, std::move(open.error()));
    infra::file_lock::keep_open(*held, std::move(*open));
    return {};
  }
  if (auto closed = file.close(); !closed)
    return once_error(OnceFailure::write, std::move(closed.error()));
  return {};
}

}  // namespace

// The file is created beside the destination so that a later rename stays within one folder. The
// destination itself is not touched here; placing the file is left to the caller.
std::expected<infra::TempFile, OnceError> stream_once_to_temp_file(
    const infra::http::Client& client, const StreamOnce& download, const fs::path& destination) {
  auto file = infra::TempFile::create_beside(destination);
  if (!file) return once_error(OnceFailure::create, std::move(file.error()));
  TRY(stream_into(client, download, *file));
  return std::move(*file);
}

std::string once_message(const OnceError& error, const OnceMessages& messages) {
  switch (error.kind) {
    case OnceFailure::no_response:
      return messages.no_response + error.message;
    case OnceFailure::status: {
      // Works on a copy of the template and fills its first "{}": "HTTP {}" with status 404
      // becomes "HTTP 404 Not Found". A template without the placeholder is used as it stands.
      std::string text = messages.status;
      if (const auto at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, infra::http::status_text(error.status));
      return text;
    }
    case OnceFailure::too_large:
      return messages.too_large;
    case OnceFailure::broken:
      return messages.broken + error.message;
    case OnceFailure::create:
      // A caller that gives no wording of its own for creation gets the one for writing.
      return (messages.create.empty() ? messages.write : messages.create) + error.message;
    case OnceFailure::write:
      return messages.write + error.message;
    case OnceFailure::cancelled:
      break;
  }
  return std::string(CANCELLED_MESSAGE);
}

// Downloads, checks, then renames. Since the rename is last, a failed download or check leaves
// whatever stood at the target in place.
std::expected<void, std::string> save_once(const infra::http::Client& client,
                                           const StreamOnce& download, const fs::path& target,
                                           const OnceMessages& messages,
                                           const WholeFileCheck& check) {
  auto file = stream_once_to_temp_file(client, download, target);
  if (!file) return std::unexpected(once_message(file.error(), messages));
  // The check gets no arguments, so it must judge by what the caller has gathered itself, for
  // instance through the on_chunk hook. Its error text is passed on unchanged.
  if (check) TRY(check());
  if (auto placed = file->rename_to(target); !placed)
    return std::unexpected((messages.place.empty() ? messages.write : messages.place) +
                           placed.error().message());
  return {};
}

std::expected<infra::OwnedFile, OnceError> stream_once_to_owned_file(
    const infra::http::Client& client, const StreamOnce& download, const fs::path& path) {
  // Locked before it has a name, so that no sweep of the folder can take it for abandoned; then
  // named at once, so that what measures or clears the folder sees it as it grows.
  auto file = infra::TempFile::create_unnamed_beside(path);
  if (!file) return once_error(OnceFailure::create, std::move(file.error()));
  auto lock = infra::lock_open_file(file->descriptor());
  if (!lock) return once_error(OnceFailure::write, std::move(lock.error()));
  if (auto named = file->name_now(); !named)
    return once_error(OnceFailure::create, std::move(named.error()));
  // The lock goes along so that finishing the file does not release it; it is held through the
  // rename below and then moves into the returned OwnedFile.
  TRY(stream_into(client, download, *file, &*lock));
  if (auto placed = file->rename_to(path); !placed)
    return once_error(OnceFailure::write, placed.error().message());
  return infra::OwnedFile(path, std::move(*lock));
}

std::expected<infra::OwnedFile, std::string> stream_modpack_archive(
    const infra::http::Client& client, const std::string& url, const fs::path& path,
    const OnceMessages& messages) {
  auto archive = stream_once_to_owned_file(
      client,
      {.url = url, .max_bytes = MAX_MODPACK_ARCHIVE_BYTES, .cancel = &download_cancel_flag()},
      path);
  // Once a cancel was requested, a failure of another kind is reported as the cancellation too. A
  // request that got no response is the exception and keeps its own message, unless the transfer
  // itself ended as cancelled.
  if (!archive && archive.error().kind != OnceFailure::no_response && download_cancelled())
    return cancelled();
  if (!archive) return std::unexpected(once_message(archive.error(), messages));
  // Catches a cancel that came after the last chunk was looked at: the complete archive is then
  // not handed out.
  if (download_cancelled()) return cancelled();
  return std::move(*archive);
}

std::expected<std::string, OnceError> fetch_document_once(const infra::http::Client& client,
                                                          const infra::http::Request& request,
                                                          infra::body_bounds::Whole kind) {
  auto sent = client.send(request, kind);
  // The only thing the client's own sink refuses is a body past the bound.
  if (!sent)
    return failure_of(sent.error(), false, sent.error().kind == infra::http::FailureKind::sink);
  // The client can finish a transfer whose status is an error, so the status is tested apart from
  // the transfer's own failure.
  if (!sent->success()) return once_error(OnceFailure::status, {}, sent->status);
  // Invalid UTF-8 does not fail the fetch. The text may therefore differ from the bytes received
  // and is not suited to checking a digest.
  return infra::utf8::to_lossy(sent->body);
}

}  // namespace services::game::runtime::downloads
