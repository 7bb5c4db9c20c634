/*
 * Lists the runtimes found under a game root, newest Java first. Both lists come from one walk
 * over the runtimes folder, which passes on the folders whose names parse as a runtime. One list
 * keeps just complete installs and describes them for display; the other takes the names alone, so
 * it also holds unfinished installs.
 */
#include "java_runtime/installed.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "java_runtime/runtime_folder.hpp"

namespace java_runtime {
namespace {

namespace fs = std::filesystem;

// Calls `each` with every runtime folder of the runtimes folder and its parsed name.
std::expected<void, std::string> for_each_runtime_folder(
    const fs::path& game_root, const std::function<void(const fs::path&, RuntimeSpec)>& each) {
  const fs::path root = runtimes_root(game_root);
  // No runtimes folder yet means nothing is installed: the lists come out empty, without a
  // failure.
  if (!infra::fs_query::is_folder(root)) return {};
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return std::unexpected(ec.message());
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::unexpected(ec.message());
    // A separate error code, so an entry whose kind cannot be read is passed over without ending
    // the walk.
    std::error_code kind_ec;
    if (!it->is_directory(kind_ec)) continue;
    const std::string name = it->path().filename().string();
    if (!infra::utf8::is_valid(name)) continue;
    if (auto spec = parse_runtime_dir_name(name)) each(it->path(), std::move(*spec));
  }
  // A failed increment turns the iterator into the end one, so the loop stops before its own check
  // and the error is caught here.
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace

std::expected<std::vector<models::java::JavaRuntimeInfo>, std::string> list_installed_runtimes(
    const fs::path& game_root) {
  std::vector<std::pair<std::uint8_t, models::java::JavaRuntimeInfo>> found;
  TRY(for_each_runtime_folder(game_root, [&](const fs::path& folder, RuntimeSpec spec) {
    if (!is_complete_install(folder, spec.major)) return;
    found.push_back({spec.major,
                     {infra::utf8::to_lossy(java_bin_path(folder).string()),
                      "Java " + std::to_string(spec.major), "Mojang runtime"}});
  }));
  // Sorted by major version alone, 8, 21, 17 becoming 21, 17, 8; equal versions stay in the order
  // the folder gave them.
  std::ranges::stable_sort(found, std::greater<>{}, &decltype(found)::value_type::first);
  std::vector<models::java::JavaRuntimeInfo> out;
  for (auto& [major, info] : found) out.push_back(std::move(info));
  return out;
}

std::expected<std::vector<RuntimeSpec>, std::string> list_local_runtime_specs(
    const fs::path& game_root) {
  std::vector<RuntimeSpec> specs;
  TRY(for_each_runtime_folder(
      game_root, [&](const fs::path&, RuntimeSpec spec) { specs.push_back(std::move(spec)); }));
  // Equal versions are ordered by component name, so the result does not depend on the order in
  // which the folder is read.
  std::ranges::stable_sort(specs, [](const RuntimeSpec& a, const RuntimeSpec& b) {
    if (a.major != b.major) return a.major > b.major;
    return a.component < b.component;
  });
  return specs;
}

}  // namespace java_runtime
