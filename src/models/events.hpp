#pragma once
// Payloads of the events that report downloads, launches and imports to the page. Each is
// written compactly with every key present (null for an absent value, unless a record says
// otherwise), in declaration order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace models::events {

struct DownloadProgressPayload {
  std::string version_id;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  float percent = 0;
  // What the install waits for before it can go on ("Ожидание: версия 1.20.1 сейчас удаляется");
  // left out of every other figure.
  std::optional<std::string> waiting;
  // The page's id of the job whose wait a figure begins or ends (the `jobId` its command
  // carried); left out of every other figure, and where the command gave none.
  std::optional<std::string> job_id;

  static constexpr std::string_view event_name = "download-progress";
  static constexpr std::string_view json_name = "DownloadProgressPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("version_id", &DownloadProgressPayload::version_id),
                      json::field("downloaded", &DownloadProgressPayload::downloaded),
                      json::field("total", &DownloadProgressPayload::total),
                      json::field("percent", &DownloadProgressPayload::percent),
                      json::omitted_if_none("waiting", &DownloadProgressPayload::waiting),
                      json::omitted_if_none("job_id", &DownloadProgressPayload::job_id)};
  }
};

struct GameConsoleLinePayload {
  std::string line;
  std::string source;  // "stdout" or "stderr"

  static constexpr std::string_view event_name = "game-console-line";
  static constexpr std::string_view json_name = "GameConsoleLinePayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("line", &GameConsoleLinePayload::line),
                      json::field("source", &GameConsoleLinePayload::source)};
  }
};

struct GameProcessExitedPayload {
  std::optional<std::int32_t> exit_code;  // none when the process ended without a status
  std::uint64_t launch_id = 0;            // the launch whose game ended, as its answer named it

  static constexpr std::string_view event_name = "game-process-exited";
  static constexpr std::string_view json_name = "GameProcessExitedPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("exit_code", &GameProcessExitedPayload::exit_code),
                      json::field("launch_id", &GameProcessExitedPayload::launch_id)};
  }
};

struct PlaytimeUpdatedPayload {
  std::string profile_id;
  std::uint64_t delta_seconds = 0;
  std::uint64_t total_seconds = 0;

  static constexpr std::string_view event_name = "playtime-updated";
  static constexpr std::string_view json_name = "PlaytimeUpdatedPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("profile_id", &PlaytimeUpdatedPayload::profile_id),
                      json::field("delta_seconds", &PlaytimeUpdatedPayload::delta_seconds),
                      json::field("total_seconds", &PlaytimeUpdatedPayload::total_seconds)};
  }
};

struct LastPlayedUpdatedPayload {
  std::string profile_id;
  std::uint64_t last_played_at = 0;  // Unix seconds

  static constexpr std::string_view event_name = "last-played-updated";
  static constexpr std::string_view json_name = "LastPlayedUpdatedPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("profile_id", &LastPlayedUpdatedPayload::profile_id),
                      json::field("last_played_at", &LastPlayedUpdatedPayload::last_played_at)};
  }
};

// The one shape of the three import-progress events; each event keeps its own record type.
struct ImportProgress {
  std::string phase;
  std::optional<std::uint32_t> current;
  std::optional<std::uint32_t> total;
  std::optional<std::string> message;

  static constexpr auto json_fields() {
    return std::tuple{json::field("phase", &ImportProgress::phase),
                      json::field("current", &ImportProgress::current),
                      json::field("total", &ImportProgress::total),
                      json::field("message", &ImportProgress::message)};
  }
};

struct MrpackImportProgressPayload : ImportProgress {
  static constexpr std::string_view event_name = "mrpack-import-progress";
  static constexpr std::string_view json_name = "MrpackImportProgressPayload";
};

struct CurseforgeInstallProgressPayload : ImportProgress {
  static constexpr std::string_view event_name = "curseforge-install-progress";
  static constexpr std::string_view json_name = "CurseforgeInstallProgressPayload";
};

struct ExternalImportProgressPayload : ImportProgress {
  static constexpr std::string_view event_name = "external-import-progress";
  static constexpr std::string_view json_name = "ExternalImportProgressPayload";
};

// A restore of a backup as a new instance on its way: `bytes_done` and `files_done` of what it
// unpacks (`bytes_total` as the archive declares its entries, `files_total`), for the instance
// whose backup it is and that backup; `job_id` the page's id of the job (left out when it gave
// none), by which its job card follows it.
struct RestoreProgressPayload {
  std::string profile_id;
  std::string backup_id;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t files_done = 0;
  std::uint64_t files_total = 0;
  std::optional<std::string> job_id;

  static constexpr std::string_view event_name = "profile-restore-progress";
  static constexpr std::string_view json_name = "RestoreProgressPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("profile_id", &RestoreProgressPayload::profile_id),
                      json::field("backup_id", &RestoreProgressPayload::backup_id),
                      json::field("bytes_done", &RestoreProgressPayload::bytes_done),
                      json::field("bytes_total", &RestoreProgressPayload::bytes_total),
                      json::field("files_done", &RestoreProgressPayload::files_done),
                      json::field("files_total", &RestoreProgressPayload::files_total),
                      json::omitted_if_none("job_id", &RestoreProgressPayload::job_id)};
  }
};

// A job that waits for another's hold of what it works on (an instance a writer holds, a
// version another removal removes): `waiting` says what it waits for ("Ожидание: …"), and is null
// once the wait is over. `job` names the kind of job, `subject` what the job was asked for, and
// `job_id` the page's id of the job (the `jobId` its command carried; left out when it gave none),
// by which the page shows the wait beside that job alone. The page starts no "modpack" job into an
// existing instance (import_mrpack, install_curseforge_zip_into_profile): the command tool's
// scripts do, and print their waits.
struct JobWaitingPayload {
  std::string job;      // "backup", "export", "content", "modpack" or "version-removal"
  std::string subject;  // the instance's id; a removal's catalogue item id
  std::optional<std::string> waiting;
  std::optional<std::string> job_id;

  static constexpr std::string_view event_name = "job-waiting";
  static constexpr std::string_view json_name = "JobWaitingPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("job", &JobWaitingPayload::job),
                      json::field("subject", &JobWaitingPayload::subject),
                      json::field("waiting", &JobWaitingPayload::waiting),
                      json::omitted_if_none("job_id", &JobWaitingPayload::job_id)};
  }
};

// The progress of a long copy the page waits for (an instance duplicated, the game folder
// moved): bytes and files done of the totals added up before it began. `job` names the kind of
// job, `subject` what it works on (the instance's id, the new game folder), `job_id` the page's
// id of the job (left out when its command gave none).
struct CopyProgressPayload {
  std::string job;  // "duplicate" or "game-folder-move"
  std::string subject;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t files_done = 0;
  std::uint64_t files_total = 0;
  std::optional<std::string> job_id;

  static constexpr std::string_view event_name = "copy-progress";
  static constexpr std::string_view json_name = "CopyProgressPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("job", &CopyProgressPayload::job),
                      json::field("subject", &CopyProgressPayload::subject),
                      json::field("bytes_done", &CopyProgressPayload::bytes_done),
                      json::field("bytes_total", &CopyProgressPayload::bytes_total),
                      json::field("files_done", &CopyProgressPayload::files_done),
                      json::field("files_total", &CopyProgressPayload::files_total),
                      json::omitted_if_none("job_id", &CopyProgressPayload::job_id)};
  }
};

// What a move of the game data left in the old game folder because the new one had entries of
// the same names: the old folder, the first of those entries (relative to it) and how many there
// are in all. Sent when the move ends, and the answer of the settings save that moved it.
struct GameFolderLeftBehindPayload {
  std::string old_root;
  std::vector<std::string> entries;
  std::uint64_t count = 0;

  static constexpr std::string_view event_name = "game-folder-left-behind";
  static constexpr std::string_view json_name = "GameFolderLeftBehindPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("old_root", &GameFolderLeftBehindPayload::old_root),
                      json::field("entries", &GameFolderLeftBehindPayload::entries),
                      json::field("count", &GameFolderLeftBehindPayload::count)};
  }
};

// A catalogue list of the play screen that got no answer and tries again: `catalogue` names the
// list ("vanilla", "fabric", "quilt", "forge" or "neoforge"; a loader's builds for one game
// version "fabric-loaders", "quilt-loaders" or "neoforge-loaders"), `wait_ms` the pause before
// the next attempt. The command's own answer, or its failure, ends the retries.
struct CatalogueRetryingPayload {
  std::string catalogue;
  std::uint64_t wait_ms = 0;

  static constexpr std::string_view event_name = "catalogue-retrying";
  static constexpr std::string_view json_name = "CatalogueRetryingPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("catalogue", &CatalogueRetryingPayload::catalogue),
                      json::field("wait_ms", &CatalogueRetryingPayload::wait_ms)};
  }
};

// The state of one LAN bridge session; `detail` is left out when the state has none.
struct LanBridgeStatusPayload {
  std::string session_id;
  std::string state;
  std::optional<std::string> detail;

  static constexpr std::string_view event_name = "lan-bridge-status";
  static constexpr std::string_view json_name = "LanBridgeStatusPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("session_id", &LanBridgeStatusPayload::session_id),
                      json::field("state", &LanBridgeStatusPayload::state),
                      json::omitted_if_none("detail", &LanBridgeStatusPayload::detail)};
  }
};

// The bytes of one read from a bridged local socket, in standard Base64.
struct LanBridgeDataPayload {
  std::string session_id;
  std::string data_b64;

  static constexpr std::string_view event_name = "lan-bridge-data";
  static constexpr std::string_view json_name = "LanBridgeDataPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("session_id", &LanBridgeDataPayload::session_id),
                      json::field("data_b64", &LanBridgeDataPayload::data_b64)};
  }
};

// Compact JSON of a payload, as it is sent with its event.
std::string to_json(const DownloadProgressPayload& p);
std::string to_json(const GameConsoleLinePayload& p);
std::string to_json(const GameProcessExitedPayload& p);
std::string to_json(const PlaytimeUpdatedPayload& p);
std::string to_json(const LastPlayedUpdatedPayload& p);
std::string to_json(const MrpackImportProgressPayload& p);
std::string to_json(const CurseforgeInstallProgressPayload& p);
std::string to_json(const ExternalImportProgressPayload& p);
std::string to_json(const RestoreProgressPayload& p);
std::string to_json(const JobWaitingPayload& p);
std::string to_json(const CopyProgressPayload& p);
std::string to_json(const GameFolderLeftBehindPayload& p);
std::string to_json(const CatalogueRetryingPayload& p);
std::string to_json(const LanBridgeStatusPayload& p);
std::string to_json(const LanBridgeDataPayload& p);

}  // namespace models::events
