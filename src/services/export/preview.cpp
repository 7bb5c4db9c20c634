/*
 * Turns an export plan into rows and totals for display. The plan comes from plan_export, and its
 * resolved files and overrides become one list, each row tagged with its source.
 */
#include "services/export/preview.hpp"

#include <algorithm>

#include "infra/try.hpp"
#include "services/export/file_tree.hpp"

namespace services::build_export {

std::expected<PreviewResult, std::string> preview_export(std::string_view build_id,
                                                         const Selection& selection,
                                                         const std::optional<std::string>& format) {
  const ArchiveFormat chosen = preview_format(format);
  const auto folder = TRY(existing_build_folder(build_id));
  // No event sink is passed, so a preview sends no progress texts.
  const ExportPlan plan = TRY(plan_export(folder, build_id, selection, chosen, nullptr));
  PreviewResult result;
  result.total_bytes = plan.total_bytes;
  for (const ResolvedMrpackFile& f : plan.resolution.files) {
    result.files.push_back({.path = f.path, .size = f.file_size, .source = "modrinth"});
    // Kept apart from total_bytes: 10 MB resolved and 2 MB of overrides give 10 MB here, and 2 MB
    // plus the index text there.
    result.download_bytes += f.file_size;
  }
  for (const CollectedFile* f : plan.overrides)
    result.files.push_back({.path = f->relative, .size = f->size, .source = "override"});
  result.resolved_count = static_cast<std::uint32_t>(plan.resolution.files.size());
  result.override_count = static_cast<std::uint32_t>(plan.overrides.size());
  std::stable_sort(result.files.begin(), result.files.end(),
                   [](const PreviewFile& a, const PreviewFile& b) {
                     // Groups by source first; "modrinth" sorts before "override", so downloads
                     // lead and each group runs by path.
                     return a.source != b.source ? a.source < b.source : a.path < b.path;
                   });
  return result;
}

}  // namespace services::build_export
