/*
 * Works out an export in a fixed order: collect the files, resolve them for a .mrpack, put the
 * uncovered ones into the overrides, then build the index from the resolution. The total grows
 * along the way and covers only what the archive itself holds.
 */
#include "services/export/plan.hpp"

#include <limits>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/export/pack_index.hpp"
#include "services/game/profiles/config_file.hpp"

namespace services::build_export {

namespace fs = std::filesystem;

// The two readers differ in their fallback: "tar" is a .mrpack here and a ZIP in export_format.
ArchiveFormat preview_format(const std::optional<std::string>& format) {
  if (format && infra::text::equals_ascii_ci(infra::text::trim(*format), "zip"))
    return ArchiveFormat::zip;
  return ArchiveFormat::mrpack;
}

ArchiveFormat export_format(std::string_view format) {
  return infra::text::equals_ascii_ci(infra::text::trim(format), "mrpack") ? ArchiveFormat::mrpack
                                                                           : ArchiveFormat::zip;
}

std::string_view format_name(ArchiveFormat format) {
  return format == ArchiveFormat::mrpack ? "mrpack" : "zip";
}

std::optional<models::profile::InstanceConfig> load_cfg(const fs::path& build_folder) {
  auto config = game::profiles::read_instance_config(build_folder / "config.json");
  if (!config) return std::nullopt;
  return std::move(*config);
}

namespace {

std::uint64_t saturating_add_plan(std::uint64_t a, std::uint64_t b) {
  // Compares against the room left above `a`, so the test itself cannot wrap; a sum that would
  // overflow stays at the maximum.
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::expected<ExportPlan, std::string> plan_export(const fs::path& build_folder,
                                                   std::string_view build_id,
                                                   const Selection& selection, ArchiveFormat format,
                                                   app::EventSink* events) {
  ExportPlan plan;
  plan.files =
      TRY(collect_files(build_folder, selection.selected,
                        merge_ignores(selection.ignores, format_name(format)), &plan.left_out));
  if (format == ArchiveFormat::mrpack)
    plan.resolution = resolve_modrinth_entries(plan.files, events);
  for (const CollectedFile& f : plan.files) {
    // A ZIP has an empty `covered`, so all its files become overrides.
    if (plan.resolution.covered.contains(f.relative)) continue;
    // Points into plan.files, which must not grow or be reordered from here on. Moving the plan
    // keeps these pointers good, but a copy's would still point into the original.
    plan.overrides.push_back(&f);
    plan.total_bytes = saturating_add_plan(plan.total_bytes, f.size);
  }
  if (format == ArchiveFormat::mrpack) {
    // An unreadable config does not stop the export: the index then takes the build id as its name
    // and lists no dependencies.
    plan.index_text = TRY(build_manifest(build_id, load_cfg(build_folder), plan.resolution.files));
    plan.total_bytes = saturating_add_plan(plan.total_bytes, plan.index_text.size());
  }
  return plan;
}

}  // namespace services::build_export
