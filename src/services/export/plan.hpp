#pragma once
// What an export of a selection holds, worked out once for the preview and the export alike:
// the collected files, what Modrinth serves of them, what travels in the archive, and the pack
// index text for a .mrpack.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_sink.hpp"
#include "models/profile.hpp"
#include "services/export/collect.hpp"
#include "services/export/modrinth_resolve.hpp"

namespace services::build_export {

enum class ArchiveFormat { mrpack, zip };

// The preview reads an absent or unknown format as .mrpack; only "zip" (trimmed, any case)
// is a ZIP.
ArchiveFormat preview_format(const std::optional<std::string>& format);
// The export reads anything but "mrpack" (trimmed, any case) as a ZIP.
ArchiveFormat export_format(std::string_view format);
std::string_view format_name(ArchiveFormat format);

struct Selection {
  std::vector<std::string> selected;
  std::vector<std::string> ignores;
};

struct ExportPlan {
  std::vector<CollectedFile> files;
  std::vector<std::string> left_out;            // files whose names cannot be exported
  ModrinthResolution resolution;                // empty for a ZIP
  std::vector<const CollectedFile*> overrides;  // into `files`, in collected order
  std::string index_text;                       // empty for a ZIP
  std::uint64_t total_bytes = 0;                // overrides plus the index text
};

// The instance's config, none when it cannot be read.
std::optional<models::profile::InstanceConfig> load_cfg(const std::filesystem::path& build_folder);

// With `events` the Modrinth status texts go out on "export-progress".
std::expected<ExportPlan, std::string> plan_export(const std::filesystem::path& build_folder,
                                                   std::string_view build_id,
                                                   const Selection& selection, ArchiveFormat format,
                                                   app::EventSink* events);

}  // namespace services::build_export
