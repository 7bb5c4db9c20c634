/*
 * Turns event payloads into the text sent to the page, one overload for each record type. The
 * overloads share one generic writer, and the differences between them come from the field lists
 * in the header.
 */
#include "models/events.hpp"

namespace models::events {

// With no wait and no job id this writes four keys: version_id, downloaded, total and percent.
std::string to_json(const DownloadProgressPayload& p) { return json::write_compact(p); }
std::string to_json(const GameConsoleLinePayload& p) { return json::write_compact(p); }
std::string to_json(const GameProcessExitedPayload& p) { return json::write_compact(p); }
std::string to_json(const PlaytimeUpdatedPayload& p) { return json::write_compact(p); }
std::string to_json(const LastPlayedUpdatedPayload& p) { return json::write_compact(p); }
// The three import payloads inherit their field list from ImportProgress, but a plain
// ImportProgress matches no overload.
std::string to_json(const MrpackImportProgressPayload& p) { return json::write_compact(p); }
std::string to_json(const CurseforgeInstallProgressPayload& p) { return json::write_compact(p); }
std::string to_json(const ExternalImportProgressPayload& p) { return json::write_compact(p); }
std::string to_json(const RestoreProgressPayload& p) { return json::write_compact(p); }
std::string to_json(const JobWaitingPayload& p) { return json::write_compact(p); }
std::string to_json(const CopyProgressPayload& p) { return json::write_compact(p); }
std::string to_json(const GameFolderLeftBehindPayload& p) { return json::write_compact(p); }
std::string to_json(const CatalogueRetryingPayload& p) { return json::write_compact(p); }
std::string to_json(const LanBridgeStatusPayload& p) { return json::write_compact(p); }
std::string to_json(const LanBridgeDataPayload& p) { return json::write_compact(p); }

}  // namespace models::events
