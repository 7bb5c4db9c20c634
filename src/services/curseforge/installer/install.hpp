#pragma once
// Installing a CurseForge modpack archive into a new or an existing instance, with
// "curseforge-install-progress" events.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "app/event_sink.hpp"
#include "models/profile.hpp"
#include "services/curseforge/installer/install_records.hpp"
#include "services/curseforge/installer/mod_downloads.hpp"

namespace services::curseforge::installer {

using Summary = models::profile::InstanceProfileSummary;

inline constexpr unsigned MOD_DOWNLOAD_CONCURRENCY = 8;

// Sends one "curseforge-install-progress" event with all four values.
void emit_progress(app::EventSink& events, const InstallProgress& progress);

// The core: manifest, folders, overrides, then the required mods. A cancel of its job during
// the overrides or the mods fails the whole install. A pack whose overrides cannot all be
// written, or whose mods' names the disk takes for another file's (checked before any mod is
// fetched), takes its overrides back.
std::expected<InstallationResult, std::string> install_curseforge_zip(
    const ProgressSink& sink, const std::filesystem::path& zip,
    const std::filesystem::path& instance, unsigned concurrency);

// Never changes the instance's own configuration; nothing is rolled back.
std::expected<InstallationResult, std::string> install_curseforge_zip_into_profile(
    app::EventSink& events, std::string_view profile_id, std::string_view zip_path);

// A new instance from the manifest's name, game version and loader; removed again when the
// install fails.
std::expected<std::pair<Summary, InstallationResult>, std::string>
install_curseforge_zip_as_new_profile(app::EventSink& events, std::string_view zip_path);

}  // namespace services::curseforge::installer
