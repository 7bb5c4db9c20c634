/*
 * Reinstalls a set of runtimes one after another under the install lock and then lists what is
 * installed. The set comes from the caller's majors, from the local folders, or from the built-in
 * table when no folder names a runtime.
 */
#include "java_runtime/reinstall.hpp"

#include "infra/try.hpp"
#include "java_runtime/install.hpp"
#include "java_runtime/install_lock.hpp"
#include "java_runtime/installed.hpp"
#include "java_runtime/known_runtimes.hpp"
#include "java_runtime/log.hpp"

namespace java_runtime {
namespace {

std::expected<std::vector<RuntimeSpec>, std::string> chosen_specs(
    const std::filesystem::path& game_root,
    const std::optional<std::vector<std::uint8_t>>& majors) {
  // No list means every local runtime, while an empty list is an error.
  if (!majors) {
    auto local = TRY(list_local_runtime_specs(game_root));
    if (!local.empty()) return local;
    log("Локальных runtime нет — устанавливаем стандартный набор");
    return default_runtime_specs();
  }
  if (majors->empty()) return std::unexpected("Не выбрана ни одна версия Java");
  // Unknown majors are dropped silently as long as one is known: {8, 99} reinstalls Java 8 only.
  auto known = default_runtime_specs_for_majors(*majors);
  if (known.empty()) return std::unexpected("Неизвестные версии Java");
  return known;
}

}  // namespace

std::expected<std::vector<models::java::JavaRuntimeInfo>, std::string> reinstall_java_runtimes(
    const std::filesystem::path& game_root, const std::optional<std::vector<std::uint8_t>>& majors,
    const infra::file_lock::WaitWatch& watch) {
  // The guard needs a name to live until return; it is taken before the folders are listed, so the
  // choice and the final listing both happen under the lock.
  const auto hold = TRY(InstallLockGuard::take(JAVA_INSTALL_LOCK, game_root, watch));
  auto specs = TRY(chosen_specs(game_root, majors));
  for (const RuntimeSpec& spec : specs) {
    TRY(ensure_java_runtime_inner(game_root, spec.component, spec.major, Force::yes));
  }
  return list_installed_runtimes(game_root);
}

}  // namespace java_runtime
