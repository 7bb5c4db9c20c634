#pragma once
// Turning one instance folder of another launcher into a new instance of this launcher: create
// it, copy the files, bring the game content into this launcher's layout, and report each step
// as "external-import-progress". A failed copy or layout step removes the new instance again.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "models/profile.hpp"
#include "services/importers/types.hpp"

namespace services::importers {

struct ExternalImportRequest {
  ExternalLauncherType launcher_type = ExternalLauncherType::auto_detect;
  std::optional<std::string> base_path = std::nullopt;  // only validated
  std::string instance_path;                            // used as given
  std::optional<std::string> display_name = std::nullopt;
  std::optional<std::string> loader = std::nullopt;
  std::optional<std::string> game_version = std::nullopt;
  std::optional<std::string> icon_path = std::nullopt;
};

// The summary of the new instance as it was created (before the copy). A source that is one of
// this launcher's own instances is held as its reader while it is copied.
std::expected<models::profile::InstanceProfileSummary, std::string>
import_selected_external_instance(app::EventSink& events, const ExternalImportRequest& request);

// Copies the other launcher's instance folder into `destination`, leaving out its own top-level
// config.json and settings.json (and their ".bak" copies), which name another launcher's data.
// A link to a folder that holds this launcher's instances folder stops the copy with a refusal,
// and so do two names that the destination's disk takes for one (letter case on FAT or exFAT),
// naming both, before one could replace the other.
std::expected<void, std::string> copy_instance_payload(const std::filesystem::path& source,
                                                       const std::filesystem::path& destination);

// Sends "external-import-progress"; a failure to send is ignored.
void emit_progress(app::EventSink& events, std::string_view phase,
                   std::optional<std::uint32_t> current, std::optional<std::uint32_t> total,
                   std::optional<std::string> message);

}  // namespace services::importers
