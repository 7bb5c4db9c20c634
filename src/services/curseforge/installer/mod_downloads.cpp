/*
 * Fetches the required files of a manifest in two parallel passes over one bounded thread runner.
 * The first pass asks for each file's link and saved name, the second streams the jars into the
 * mods folder. Between them the caller's check sees the whole set of target paths and may refuse
 * it before a jar is written. A mutex covers the result lists and the progress calls of both
 * passes. A mod that fails becomes a record in the outcome, while a cancel turns the whole result
 * into an error.
 */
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

// A required file whose link and saved name are known.
struct ToFetch {
  // Points into the `required` list of download_manifest_mods, so it is valid only while that call
  // runs and that list is not resized.
  const ManifestFile* file;
  std::string url;
  std::string saved_name;
};

FailedMod cancelled_mod(const ManifestFile& file) {
  return FailedMod{file.project_id, file.file_id, std::nullopt,
                   std::string(game::runtime::downloads::CANCELLED_MESSAGE)};
}

// Runs `task` for each index below `count`, started in order, at most `limit` at once, on
// threads that work for the caller's job.
template <typename Task>
void run_bounded(std::size_t count, unsigned limit, const Task& task) {
  // Shared by the workers: each fetch_add hands out an index once, so no two threads run the same
  // task.
  std::atomic<std::size_t> next{0};
  // The job is read here, on the caller's thread, and captured by value; each worker then enters
  // it through WorkingFor before taking a task.
  auto worker = [&, job = game::runtime::current_job()] {
    const game::runtime::WorkingFor working(job);
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) task(i);
  };
  // Declared after `next` and `worker`, so it is destroyed first: the jthread destructors join,
  // and run_bounded returns once all tasks are done. With limit 8 and count 3, min(8, 3) starts
  // three threads; with count 0 none start.
  std::vector<std::jthread> workers;
  for (std::size_t w = 0; w < std::min<std::size_t>(limit, count); ++w)
    workers.emplace_back(worker);
}

// The link and name of one file, or why it cannot be had.
std::expected<ToFetch, FailedMod> resolve_one_mod(const ManifestFile& file) {
  // After a cancel the remaining indexes still run through here, but each ends at once without a
  // request.
  if (game::runtime::download_cancelled()) return std::unexpected(cancelled_mod(file));
  auto resolved = resolve_mod_download(file.project_id, file.file_id);
  if (!resolved)
    return std::unexpected(FailedMod{file.project_id, file.file_id,
                                     std::move(resolved.error().file_name),
                                     std::move(resolved.error().message)});
  // Keeps the address of `file`, so the caller must pass an element that outlives the result, not
  // a temporary.
  return ToFetch{&file, std::move(resolved->url), saved_mod_name(resolved->file_name)};
}

// What one mod's download ends with: none on success.
std::optional<FailedMod> fetch_one_mod(const ToFetch& mod, const fs::path& mods_dir) {
  if (game::runtime::download_cancelled()) return cancelled_mod(*mod.file);
  if (auto saved = download_mod_jar(mod.url, mods_dir / mod.saved_name); !saved)
    return FailedMod{mod.file->project_id, mod.file->file_id, mod.saved_name,
                     std::move(saved.error())};
  return std::nullopt;
}

}  // namespace

std::expected<ModDownloadsOutcome, std::string> download_manifest_mods(
    const std::vector<ManifestFile>& files, const fs::path& mods_dir, unsigned concurrency,
    const ProgressSink& sink, const BeforeDownloads& before_downloads) {
  // A copy that is complete before the first pass and unchanged afterwards, since the ToFetch and
  // ModTarget pointers refer to its elements.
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

  // A concurrency of 0 becomes 1, so work still proceeds, and 40 becomes 16.
  const unsigned limit = std::clamp(concurrency, 1u, 16u);
  std::mutex mutex;  // guards the lists below and keeps the sink's calls apart
  // Collects from both passes: link failures first, then one entry per attempted download, where
  // an empty one means a saved jar.
  std::vector<std::optional<FailedMod>> outcomes;
  // Every name is known before any file is fetched, so that the names can be checked together.
  std::vector<std::optional<ToFetch>> resolved(required.size());
  // Each result lands in the slot of its own index, so manifest order survives whichever thread
  // finishes first. The request runs before the lock is taken, so the threads do not wait for each
  // other's network calls.
  run_bounded(required.size(), limit, [&](std::size_t i) {
    auto mod = resolve_one_mod(required[i]);
    std::lock_guard guard(mutex);
    if (mod)
      resolved[i] = std::move(*mod);
    else
      outcomes.emplace_back(std::move(mod.error()));
  });
  // Closes the gaps left by files without a link; those already have their failure in `outcomes`.
  std::vector<ToFetch> to_fetch;
  for (auto& mod : resolved)
    if (mod) to_fetch.push_back(std::move(*mod));
  if (before_downloads) {
    // The `file` pointers handed over refer to the local list, so the callback may use them during
    // its call but must not keep them.
    std::vector<ModTarget> targets;
    for (const auto& mod : to_fetch) targets.push_back({mods_dir / mod.saved_name, mod.file});
    if (auto allowed = before_downloads(targets); !allowed)
      return std::unexpected(std::move(allowed.error()));
  }

  std::uint32_t saved_count = 0;
  run_bounded(to_fetch.size(), limit, [&](std::size_t i) {
    auto failure = fetch_one_mod(to_fetch[i], mods_dir);
    std::lock_guard guard(mutex);
    // Counted and reported under one lock, so the numbers reach the sink in rising order. Failures
    // do not advance it: with 10 required files and 2 failures the last report is 8 of 10.
    if (!failure) sink(InstallProgress{"files", to_fetch[i].saved_name, ++saved_count, total});
    outcomes.push_back(std::move(failure));
  });

  // Checked before the outcome is built, so a cancel is one error for the caller rather than a
  // list of cancelled mods. Jars saved by then are not removed here.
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
