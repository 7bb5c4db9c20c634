#pragma once
// The required files of a manifest fetched into the mods folder, a bounded number at a time.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/curseforge/installer/install_records.hpp"
#include "services/curseforge/installer/manifest.hpp"

namespace services::curseforge::installer {

// Called from the download threads; calls never overlap.
using ProgressSink = std::function<void(const InstallProgress&)>;

struct ModDownloadsOutcome {
  std::uint32_t downloaded = 0;
  std::vector<FailedMod> failed;  // in the order the failures completed
};

// Where one required file is to be saved, and which file of the manifest it is.
struct ModTarget {
  std::filesystem::path path;
  const ManifestFile* file;
};

// Called once the link and name of every required file that has them is known, before any is
// fetched, with the targets they would take in manifest order; a failure refuses the whole call
// with its message.
using BeforeDownloads =
    std::function<std::expected<void, std::string>(const std::vector<ModTarget>&)>;

// Every file's link and name first, then the files themselves; each step at most `concurrency`
// (1..16) at once, started in manifest order. A mod that cannot be had is a FailedMod; only a
// cancel or `before_downloads` fails the whole call.
std::expected<ModDownloadsOutcome, std::string> download_manifest_mods(
    const std::vector<ManifestFile>& files, const std::filesystem::path& mods_dir,
    unsigned concurrency, const ProgressSink& sink, const BeforeDownloads& before_downloads = {});

}  // namespace services::curseforge::installer
