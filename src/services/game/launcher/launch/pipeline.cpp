#include "services/game/launcher/launch/pipeline.hpp"

#include <iostream>
#include <mutex>

#include "infra/fill.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "java_runtime/file_check.hpp"
#include "java_runtime/install.hpp"
#include "services/game/arguments/assemble.hpp"
#include "services/game/console.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/launcher/launch/game_start.hpp"
#include "services/game/profiles/instance_settings.hpp"
#include "services/game/profiles/selected_profile.hpp"
#include "services/game/runtime/jvm/command.hpp"
#include "services/game/runtime/launch_prep/java_choice.hpp"
#include "services/game/runtime/session/launch_account.hpp"
#include "services/game/settings/effective.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/java.hpp"
#include "services/java/detect.hpp"

namespace services::game::launcher::launch {
namespace {

using infra::fill;
using models::profile::InstanceSettings;

// Overlapping launches would both pass the running-game guard before either spawns.
std::timed_mutex LAUNCH_LOCK;

struct JavaRuntime {
  std::uint8_t major = 0;
  std::string component;
  std::string java;
};

bool is_neoforge(std::string_view version_id, const version_types::VersionDetail& detail) {
  using infra::text::ascii_lower;
  if (ascii_lower(version_id).find("neoforge") != std::string::npos) return true;
  for (const auto& library : detail.libraries)
    if (ascii_lower(library.name).find("net.neoforged:") != std::string::npos) return true;
  return false;
}

// Step 13: the runtime the version asks for, else the one its game version gets.
std::expected<JavaRuntime, std::string> ensure_runtime(const PreparedLaunch& p,
                                                       std::string_view version_id,
                                                       const infra::file_lock::WaitWatch& wait) {
  if (!infra::utf8::is_valid(p.libraries_dir.native()))
    return std::unexpected("Путь к папке libraries не в UTF-8");
  JavaRuntime runtime;
  if (p.detail.javaVersion) {
    runtime.major = p.detail.javaVersion->majorVersion;
    runtime.component = p.detail.javaVersion->component;
  } else {
    const bool forge = p.forge && !is_neoforge(version_id, p.detail);
    const auto known = forge
                           ? runtime::launch_prep::forge_java_runtime_for_mc_version(p.base_id)
                           : runtime::launch_prep::fallback_java_runtime_for_mc_version(p.base_id);
    runtime.major = known.major;
    runtime.component = std::string(known.component);
    const char* kind = forge ? "Forge без" : p.fabric_profile ? "Fabric без" : "Без";
    std::cerr << "[Launch] " << kind << " java_version в manifest: используем Java "
              << unsigned(runtime.major) << " (" << runtime.component << ")\n";
  }
  const auto game_root = TRY(services::game::settings::game_root_dir());
  runtime.java =
      TRY(java_runtime::ensure_java_runtime(game_root, runtime.component, runtime.major, wait));
  std::cerr << "[Launch] Java: " << runtime.java << " (runtime " << unsigned(runtime.major) << " "
            << runtime.component << ")\n";
  return runtime;
}

// The notes of what the user's Java settings could not have (a custom Java that is no program,
// a flag left out) go to the console too, where the user who pressed Play reads them.
runtime::jvm::JvmProbe probe_telling(app::EventSink& app) {
  runtime::jvm::JvmProbe probe = runtime::jvm::real_jvm_probe();
  probe.diagnostic = [&app](std::string_view note) {
    runtime::jvm::write_to_stderr(note);
    while (note.ends_with('\n')) note.remove_suffix(1);
    console::log_to_console(app, std::string(note));
  };
  return probe;
}

std::optional<InstanceSettings> read_instance_settings() {
  auto loaded = profiles::load_selected_instance_settings();
  if (!loaded || !*loaded) return std::nullopt;
  return std::move((*loaded)->second);
}

// Step 16.1: the instance's Java settings when it has its own, else the launcher's; their heap
// sizes count only when the instance leaves `ram_mb` to them.
models::java::JavaSettings java_settings_for(const std::optional<InstanceSettings>& instance) {
  if (instance && instance->java_settings) {
    models::java::JavaSettings java = *instance->java_settings;
    if (instance->ram_mb) java.xms.reset(), java.xmx.reset();
    return java;
  }
  models::java::JavaSettings java = settings::load_java_settings();
  java.xms.reset();
  java.xmx.reset();
  return java;
}

arguments::LaunchPlaceholderValues placeholders_for(
    const PreparedLaunch& p, const LaunchRequest& request,
    const runtime::session::LaunchAccount& account) {
  arguments::LaunchPlaceholderValues v = account.identity;
  v.game_dir = p.game_dir.string();
  // A natives folder that is not UTF-8 is passed as empty text.
  if (infra::utf8::is_valid(p.natives_dir.native())) v.natives_dir = p.natives_dir.string();
  v.classpath = p.classpath_text;
  v.library_dir = p.libraries_dir.string();
  v.assets_dir = p.assets_dir.string();
  v.game_assets = p.game_assets_dir.string();
  v.assets_index_name = p.detail.assets;
  v.version_name = request.version_id;
  v.join_address = p.join_address;
  v.quick_play_path = arguments::quick_play_log_path(p.game_dir);
  return v;
}

// The launch's waits for another job (a removal of its version, another Java install, another
// launch), each said at once on the play screen and ended by the download cancel.
struct LaunchWaits {
  LaunchWaits(app::EventSink& app, const std::string& version_id)
      : watch(job_waits::launch_wait(app, version_id)) {
    watch.began = [this, said = std::move(watch.began)](std::string_view awaited) {
      waited = true;
      said(awaited);
    };
  }
  LaunchWaits(const LaunchWaits&) = delete;
  LaunchWaits& operator=(const LaunchWaits&) = delete;

  // A cancel pressed while a wait was shown, which came as the wait ended, still ends the launch
  // before its game starts.
  std::expected<void, std::string> unless_cancelled() const {
    if (waited)
      if (auto stopped = watch.stop()) return std::unexpected(std::move(*stopped));
    return {};
  }

  infra::file_lock::WaitWatch watch;
  bool waited = false;
};

// The turn after a launch under way, waited for as the launch's other waits are.
std::expected<std::unique_lock<std::timed_mutex>, std::string> take_turn(
    const infra::file_lock::WaitWatch& watch) {
  std::unique_lock turn(LAUNCH_LOCK, std::try_to_lock);
  if (turn) return turn;
  watch.began("идёт другой запуск игры");
  while (!turn.try_lock_for(infra::file_lock::WATCHED_RETRY))
    if (auto stopped = watch.stop()) {
      // Over however it ended: the play screen takes the wait's text away.
      watch.ended();
      return std::unexpected(std::move(*stopped));
    }
  watch.ended();
  return turn;
}

std::expected<std::uint64_t, std::string> run_pipeline(app::EventSink& app,
                                                       const LaunchRequest& request) {
  LaunchWaits waits(app, request.version_id);
  const auto turn = TRY(take_turn(waits.watch));
  auto prepared = TRY(prepare_launch(app, request, waits.watch));
  const PreparedLaunch& p = prepared;

  auto account = TRY(
      runtime::session::prepare_launch_account({.game_dir = p.game_dir,
                                                .version_id = request.version_id,
                                                .raw_server_address = request.server_address,
                                                .note = [&app](std::string_view line) {
                                                  console::log_to_console(app, std::string(line));
                                                }}));
  auto runtime = TRY(ensure_runtime(p, request.version_id, waits.watch));

  const models::settings::Settings effective = profiles::effective_settings_for_launch();
  const std::optional<InstanceSettings> instance = read_instance_settings();
  std::optional<arguments::AuthlibInjectorAgent> agent;
  if (account.authlib_injector_jar)
    agent = arguments::AuthlibInjectorAgent{*account.authlib_injector_jar,
                                            runtime::session::ely_authlib_api_root()};
  arguments::ArgumentStageInput input{
      .detail = p.detail,
      .is_fabric_or_quilt = p.fabric_profile,
      .is_forge = p.forge,
      .base_version_id = p.base_id,
      .version_id = request.version_id,
      .java_major = runtime.major,
      .features = p.features,
      .placeholders = placeholders_for(p, request, account),
      .client_jar = p.client_jar,
      .natives_dir = p.natives_dir,
      .logging_argument = p.logging_argument,
      .instance_window =
          instance ? arguments::WindowSize{instance->resolution_width, instance->resolution_height}
                   : arguments::WindowSize{},
      .launcher_window = {effective.resolution_width, effective.resolution_height},
      .raw_server_address = request.server_address,
      .join_address = p.join_address,
      .game_dir = p.game_dir,
      .authlib_injector = agent,
      .account = {account.auth_mode, account.identity.user_type, account.has_access_token,
                  agent.has_value()},
  };
  auto stage = TRY(arguments::assemble_launch_arguments(input));

  const models::java::JavaSettings java = java_settings_for(instance);
  const bool custom_java = java.java_path && !infra::text::trim(*java.java_path).empty();
  std::optional<std::string> forced;
  if ((p.forge || p.fabric_profile) && !custom_java) forced = runtime.java;
  auto command = runtime::jvm::build_java_command(
      {
          .runtime_java = runtime.java,
          .settings = effective,
          .instance = instance,
          .java = java,
          .places = {.classpath = p.classpath_text,
                     .natives_dir = input.placeholders.natives_dir,
                     .game_dir = p.game_dir.string(),
                     .assets_dir = p.assets_dir.string(),
                     .version_id = request.version_id},
          .jvm_args = std::move(stage.jvm_args),
          .forced_java = forced,
      },
      probe_telling(app));
  if (auto found = services::java::detect::detect_java_major_version(command.java);
      found && *found < runtime.major)
    return std::unexpected(fill(
        "Для Minecraft {} нужна Java {}, а для запуска выбрана Java {}. Проверьте путь к Java в "
        "настройках — для Fabric/Forge используется встроенная Java Mojang.",
        p.base_id, unsigned(runtime.major), unsigned(*found)));
  // Only the launcher's own runtime has its execute bit repaired; a custom Java is the user's.
  if (command.java == runtime.java) {
    if (auto ok = java_runtime::ensure_executable(command.java); !ok)
      std::cerr << "[Launch] Warning: Failed to set execute permission for " << command.java << ": "
                << ok.error() << '\n';
  }
  std::vector<std::string> jvm =
      arguments::finish_jvm_list(std::move(command.jvm_args), agent, p.forge, command.java);
  console::log_to_console(app, fill("[Launch] Запуск {} ({})", request.version_id, command.java));

  TRY(waits.unless_cancelled());
  std::vector<infra::UniqueFd> held;
  for (version_remove::VersionHold& hold : prepared.holds)
    for (infra::UniqueFd& fd : std::move(hold).release()) held.push_back(std::move(fd));
  return start_game(app,
                    {.java = command.java,
                     .jvm_args = std::move(jvm),
                     .main_class = p.detail.mainClass,
                     .game_args = std::move(stage.game_args),
                     .game_dir = p.game_dir,
                     .client_jar = p.client_jar,
                     .instance_id = p.instance_id,
                     .hide_launcher = effective.close_launcher_on_game_start && !p.join_address},
                    std::move(held));
}

}  // namespace

std::expected<std::uint64_t, std::string> launch_game(app::EventSink& app,
                                                      const LaunchRequest& request) {
  return run_pipeline(app, request);
}

}  // namespace services::game::launcher::launch
