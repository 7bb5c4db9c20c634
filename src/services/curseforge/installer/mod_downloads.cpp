#include "services/curseforge/installer/mod_downloads.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "services/curseforge/installer/mod_download.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::curseforge::installer {
namespace {

namespace fs = std::filesystem;

// What one mod's task ends with: none on success.
std::optional<FailedMod> fetch_one_mod(const ManifestFile& file, const fs::path& mods_dir,
                                       std::string& saved_name) {
  if (game::runtime::download_cancelled())
    return FailedMod{file.project_id, file.file_id, std::nullopt,
                     std::string(game::runtime::downloads::CANCELLED_MESSAGE)};
  auto resolved = resolve_mod_download(file.project_id, file.file_id);
  if (!resolved)
    return FailedMod{file.project_id, file.file_id, std::move(resolved.error().file_name),
                     std::move(resolved.error().message)};
  saved_name = saved_mod_name(resolved->file_name);
  if (auto saved = download_mod_jar(resolved->url, mods_dir / saved_name); !saved)
    return FailedMod{file.project_id, file.file_id, saved_name, std::move(saved.error())};
  return std::nullopt;
}

}  // namespace

std::expected<ModDownloadsOutcome, std::string> download_manifest_mods(
    const std::vector<ManifestFile>& files, const fs::path& mods_dir, unsigned concurrency,
    const ProgressSink& sink) {
  std::vector<ManifestFile> required;
  for (const auto& file : files)
    if (file.required) required.push_back(file);
  const auto total = static_cast<std::uint32_t>(
      std::min<std::size_t>(required.size(), std::numeric_limits<std::uint32_t>::max()));
  if (required.empty()) {
    sink(InstallProgress{"files", "Нет модов для загрузки", 0, 0});
    return ModDownloadsOutcome{};
  }
  sink(InstallProgress{"files", "Загрузка модов (0/" + std::to_string(total) + ")", 0, total});

  const unsigned limit = std::clamp(concurrency, 1u, 16u);
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint32_t> saved_count{0};
  std::mutex mutex;  // guards `outcomes` and keeps the sink's calls apart
  std::vector<std::optional<FailedMod>> outcomes;
  auto worker = [&] {
    for (std::size_t i = next.fetch_add(1); i < required.size(); i = next.fetch_add(1)) {
      std::string saved_name;
      auto failure = fetch_one_mod(required[i], mods_dir, saved_name);
      std::lock_guard guard(mutex);
      if (!failure) {
        const std::uint32_t k = saved_count.fetch_add(1) + 1;
        sink(InstallProgress{"files", saved_name, k, total});
      }
      outcomes.push_back(std::move(failure));
    }
  };
  {
    std::vector<std::jthread> workers;
    const std::size_t count = std::min<std::size_t>(limit, required.size());
    for (std::size_t w = 0; w < count; ++w) workers.emplace_back(worker);
  }

  if (game::runtime::download_cancelled()) return game::runtime::downloads::cancelled();
  ModDownloadsOutcome outcome;
  for (auto& failure : outcomes) {
    if (!failure) {
      if (outcome.downloaded < std::numeric_limits<std::uint32_t>::max()) ++outcome.downloaded;
      continue;
    }
    std::fprintf(stderr, "[curseforge_installer] не скачан projectID=%u fileID=%u: %s\n",
                 failure->project_id, failure->file_id, failure->reason.c_str());
    outcome.failed.push_back(std::move(*failure));
  }
  return outcome;
}

}  // namespace services::curseforge::installer
