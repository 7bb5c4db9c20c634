#pragma once
// Writing the exported archive: a .mrpack (index first, then "overrides/…") or a plain ZIP of
// the selection, with "export-progress" while it is written and "export-finished" at the end.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/export/plan.hpp"
#include "services/export/records.hpp"

namespace services::build_export {

struct ExportRequest {
  std::string build_id;
  Selection selection;
  std::string format;
  std::optional<std::string> out_path;
};

// The archive is written under a temporary name beside the target and renamed over it only when
// complete, so a failed export leaves any earlier file there untouched. Files that vanish or
// cannot be read meanwhile are reported in skipped_files; a failure to write the archive fails
// the export.
std::expected<ExportResult, std::string> export_build(app::EventSink& events,
                                                      const ExportRequest& request);

}  // namespace services::build_export
