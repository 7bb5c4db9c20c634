#pragma once
// The download engine: every file and text the game-version services fetch goes through here.
// Files stream into a temporary file beside their destination while their SHA-1 is computed, and
// become the real file only once verified; transient failures (no response, a retried status, a
// body that breaks off or stalls, a checksum mismatch) are retried on a fixed schedule, or after
// what a busy server's Retry-After asks; the user's cancel of the job the calling thread works
// for (cancel.hpp) stops every attempt and chunk. All calls block the calling thread; run many at
// once with a TaskGroup (task_group.hpp).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "infra/http.hpp"
#include "infra/owned_file.hpp"
#include "infra/retry.hpp"
#include "infra/temp_file.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads/bounds.hpp"
#include "services/game/runtime/downloads/progress.hpp"

namespace services::game::runtime::downloads {

using infra::remove_quietly;
using infra::system_text;
using infra::retry::checksum_retry_wait;
using infra::retry::is_retried_status;
using infra::retry::retry_wait;
using infra::retry::Sleeper;

inline constexpr std::string_view CANCELLED_MESSAGE = "Загрузка отменена пользователем";
// The failure every cancelled download ends with.
inline std::unexpected<std::string> cancelled() {
  return std::unexpected(std::string(CANCELLED_MESSAGE));
}
inline constexpr unsigned DEFAULT_ATTEMPTS = 6;
inline constexpr unsigned SHA1_FILE_ATTEMPTS = 2;
// A transfer that receives nothing for this long is broken off and tried again.
inline constexpr std::chrono::seconds STALL_LIMIT{30};

// The engine's waits, given so that tests run them without waiting: the pause before another
// attempt (which the cancel of the calling thread's job ends at once), and how long a transfer
// may receive nothing.
struct Waits {
  Sleeper sleep = sleep_unless_cancelled;
  std::chrono::milliseconds stall = STALL_LIMIT;
};

struct FileDownload {
  std::string url;
  std::filesystem::path destination;
  // Hexadecimal, any letter case; none accepts any content.
  std::optional<std::string> expected_sha1;
  unsigned max_attempts = DEFAULT_ATTEMPTS;
  // The caller has just looked and found nothing at the destination: the first attempt does
  // not look again (thousands of assets, one stat each).
  bool seen_absent = false;
  // The caller has swept the destination's folder of killed attempts' temporary files already
  // (one listing for a folder of thousands of assets instead of one per file).
  bool folder_swept = false;
  // An open descriptor of the destination's folder that the caller keeps open until the
  // download ends, or -1: attempts make and rename their files by name within it.
  int folder = -1;
  // The size the version document gives, or 0 for none: a body that grows past it is a
  // mismatch, so a broken server cannot fill the disk.
  std::uint64_t declared_size = 0;
  // The file's bound: a declared size past it is refused before any request, and without a
  // declared size a body past it is refused as it arrives and not fetched again.
  std::uint64_t size_bound = MAX_GAME_FILE_BYTES;
};

// Saves the URL to the destination, reusing a present file that verifies. Gives the bytes
// received by the successful attempt (0 when a present file was kept), or one message.
std::expected<std::uint64_t, std::string> download_file_checked(const infra::http::Client& client,
                                                                const FileDownload& file,
                                                                DownloadProgress& progress,
                                                                const Waits& waits = {});

// The body of a small document as text, with the same retry rule.
std::expected<std::string, std::string> download_text_with_retries(
    const infra::http::Client& client, std::string_view url, unsigned max_attempts,
    const Waits& waits = {});

// The same, checked against a SHA-1 (any letter case) when one is given: a body that does not
// match is retried like a file's and never returned. `cancel` stops it (the user's cancel of
// the calling thread's job unless another flag is given).
std::expected<std::string, std::string> download_text_checked(
    const infra::http::Client& client, std::string_view url,
    const std::optional<std::string>& expected_sha1, unsigned max_attempts, const Waits& waits = {},
    const std::atomic<bool>& cancel = download_cancel_flag());

// The checksum a Maven repository publishes at the artifact URL + ".sha1": its first 40
// characters in lower case, or none on any failure.
std::optional<std::string> try_fetch_remote_sha1(const infra::http::Client& client,
                                                 std::string_view artifact_url,
                                                 const Waits& waits = {});

// How a single attempt ended when it gave no body, for callers that word their own messages.
enum class OnceFailure {
  no_response,  // no answer came (connect, TLS, time-out): `message` is the client's text
  status,       // an answer outside 2xx: `status` holds it
  too_large,    // the body passed the bound (at once when its length said so)
  broken,       // the body broke off on the way: `message` says how
  create,       // the temporary file could not be made: the system's text
  write,        // the temporary file could not be written: the system's text
  cancelled,    // the cancel flag was set
};

struct OnceError {
  OnceFailure kind = OnceFailure::no_response;
  std::string message;
  int status = 0;
};

// One GET streamed to disk, bounded.
struct StreamOnce {
  std::string url;
  // A body longer than this is refused: the file's bound, or the size a document declares for
  // it within that bound (declared_body_bound).
  std::uint64_t max_bytes = 0;
  const std::atomic<bool>* cancel = nullptr;
  std::chrono::milliseconds stall = STALL_LIMIT;
  // The head of a successful answer, before its first byte.
  std::function<void(const infra::http::ResponseHead&)> on_head = {};
  // Every chunk of the body once it is written (digests, progress).
  std::function<void(std::span<const char>)> on_chunk = {};
  // The file's bytes are on the disk before it is handed over, for a file that something
  // written later vouches for (an install's completion marker).
  bool flush_to_disk = false;
};

// Streams one GET into a new temporary file beside `destination` and hands the file over closed
// and whole: the caller checks it and renames it into place, or drops it and nothing is left.
// Nothing is retried.
std::expected<infra::TempFile, OnceError> stream_once_to_temp_file(
    const infra::http::Client& client, const StreamOnce& download,
    const std::filesystem::path& destination);

// How a caller words each way its single attempt can fail. Each text but `too_large` is followed
// by the client's or the system's own; in `status`, "{}" stands for the status with its reason
// phrase ("404 Not Found") and nothing follows. A cancel is "Загрузка отменена пользователем".
// Without a text of their own, a temporary file that cannot be made and a finished file that
// cannot take its place are worded as a failed write.
struct OnceMessages {
  std::string no_response;
  std::string status;
  std::string too_large;
  std::string broken;
  std::string write;
  std::string create = {};
  std::string place = {};
};
std::string once_message(const OnceError& error, const OnceMessages& messages);

// What a caller checks of the whole file before it takes its place: digests computed while it
// streamed, a cancel.
using WholeFileCheck = std::function<std::expected<void, std::string>()>;

// stream_once_to_temp_file, then the check, then the file renamed onto `target`. On any failure
// nothing is left at or beside the target.
std::expected<void, std::string> save_once(const infra::http::Client& client,
                                           const StreamOnce& download,
                                           const std::filesystem::path& target,
                                           const OnceMessages& messages,
                                           const WholeFileCheck& check = {});

// Streams one GET to `path` (through a temporary file beside it) and hands it over as an owned
// file: removed when the owner goes, and locked from its first byte so that a sweep of the
// folder (infra::remove_unowned_files_in) leaves it alone. A failure leaves nothing.
std::expected<infra::OwnedFile, OnceError> stream_once_to_owned_file(
    const infra::http::Client& client, const StreamOnce& download,
    const std::filesystem::path& path);

// A modpack archive streamed to `path` (a folder of the cache) within the bound of a modpack
// archive, as stream_once_to_owned_file does. The user's cancel stops it, also when it comes
// while the answer arrives (it wins over what the answer was) or right after the body.
std::expected<infra::OwnedFile, std::string> stream_modpack_archive(
    const infra::http::Client& client, const std::string& url, const std::filesystem::path& path,
    const OnceMessages& messages);

// The body of one GET of a small document, refused past the bound of its kind; nothing is
// retried.
std::expected<std::string, OnceError> fetch_document_once(const infra::http::Client& client,
                                                          const infra::http::Request& request,
                                                          infra::body_bounds::Whole kind);

// "{label} не совпал для {name} (ожидалось {expected}, получено {actual})".
std::string digest_mismatch(std::string_view label, std::string_view name,
                            std::string_view expected, std::string_view actual);
// That message when `actual` differs from `expected` (any ASCII case; the empty text never
// matches).
std::expected<void, std::string> check_digest(std::string_view label, std::string_view actual,
                                              std::string_view expected, std::string_view name);

// 40 lower-case hexadecimal digits of the file's SHA-1, read in blocks.
std::expected<std::string, std::string> sha1_hex_of_file(const std::filesystem::path& path);

}  // namespace services::game::runtime::downloads
