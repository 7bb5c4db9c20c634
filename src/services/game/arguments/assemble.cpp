/*
 * Builds the JVM and game argument lists of a launch and reports on them.
 * assemble_launch_arguments makes both lists, logs the join and account lines, writes the dump and
 * only then checks the game list, so a refused launch still leaves a dump that the error can name.
 * Join arguments are first stripped from what the version supplied and then added afresh from the
 * requested address. finish_jvm_list runs later, on the JVM list as it stands by then, and so
 * applies the Forge filter a second time.
 */
#include "services/game/arguments/assemble.hpp"

#include <algorithm>
#include <system_error>

#include "infra/debug_form.hpp"
#include "services/game/arguments/dump.hpp"
#include "services/game/arguments/game_lists.hpp"
#include "services/game/arguments/jvm_lists.hpp"
#include "services/game/arguments/rules.hpp"
#include "services/game/runtime/jvm/command.hpp"
#include "services/game/runtime/launch_prep/release_version.hpp"

namespace services::game::arguments {

namespace fs = std::filesystem;
using infra::debug_form::debug_list;

namespace {

std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::vector<std::string> resolved_and_filled(const std::vector<ArgumentValue>& entries,
                                             const ArgumentStageInput& in) {
  // Rules are resolved first, so placeholders are filled only in the arguments that the rules let
  // through.
  std::vector<std::string> out = resolve_arguments(entries, in.features, in.host);
  for (std::string& arg : out) arg = replace_launch_placeholders(arg, in.placeholders);
  return out;
}

// Both conditions count: a description with structured game arguments is not legacy here even if
// it also has the old string. Its JVM list then comes from arguments.jvm, while game_list still
// prefers the old string.
bool is_legacy(const version_types::VersionDetail& detail) {
  return detail.arguments.game.empty() && detail.minecraftArguments.has_value();
}

// Steps 1 to 3: the head, then the Forge and old-Java repairs.
std::vector<std::string> jvm_list(const ArgumentStageInput& in) {
  const std::string& classpath = in.placeholders.classpath;
  std::vector<std::string> jvm;
  if (is_legacy(in.detail)) {
    jvm = {"-Djava.library.path=" + in.natives_dir.string(), "-cp", classpath};
  } else if (in.is_fabric_or_quilt) {
    // The first number of the base version picks the folder: from 26 on it is the "java" subfolder
    // of natives_dir, below that natives_dir itself.
    const bool split_natives =
        runtime::launch_prep::parse_release_version_parts(in.base_version_id).first >= 26;
    const fs::path natives = split_natives ? in.natives_dir / "java" : in.natives_dir;
    jvm = {"-Dfabric.gameJarPath=" + forward_slashes(in.client_jar.string()),
           "-Djava.library.path=" + natives.string(), "-cp", classpath};
    // The filter sees only the version's own arguments, so the game jar, library path and
    // classpath set just above never pass through it.
    for (std::string& arg :
         filter_launcher_owned_jvm_args(resolved_and_filled(in.detail.arguments.jvm, in)))
      jvm.push_back(std::move(arg));
  } else {
    jvm = resolved_and_filled(in.detail.arguments.jvm, in);
  }
  // These repairs apply to whichever branch built the list. What the filter removed is dropped
  // here without a log line; finish_jvm_list reports only its own pass.
  if (in.is_forge) {
    ensure_forge_ignore_list_includes_vanilla_client_jar(jvm, in.base_version_id);
    jvm = filter_forge_problematic_jvm_args(jvm).kept;
  }
  // Java before 9 has no module system and refuses to start on --add-opens, so the Forge opens are
  // added only in the other branch. A java_major left at 0 counts as old Java.
  if (in.java_major < 9)
    runtime::jvm::remove_add_opens_for_java_under_9(jvm);
  else if (in.is_forge)
    ensure_forge_safe_opens(jvm);
  return jvm;
}

// Dereferences both values, so the caller must have checked that width and height are present.
void append_window_size(const WindowSize& size, std::vector<std::string>& game) {
  game.insert(game.end(),
              {"--width", std::to_string(*size.width), "--height", std::to_string(*size.height)});
}

// Steps 4 to 8.
std::vector<std::string> game_list(const ArgumentStageInput& in) {
  std::vector<std::string> game =
      in.detail.minecraftArguments
          ? expand_legacy_arguments(*in.detail.minecraftArguments, in.placeholders)
          : resolved_and_filled(in.detail.arguments.game, in);
  // A size is used only as a whole pair, never mixed from two sources. An instance width of 1280
  // without a height, beside a launcher size of 854 by 480, gives 854 by 480. With no complete
  // pair, no size flags are added.
  if (in.instance_window.width && in.instance_window.height)
    append_window_size(in.instance_window, game);
  else if (in.launcher_window.width && in.launcher_window.height)
    append_window_size(in.launcher_window, game);
  std::erase(game, std::string("--demo"));
  // This has to come before the join block, which appends the same flags. It also runs when no
  // server is joined, which clears quick-play placeholders the version left in its arguments.
  game = strip_legacy_server_args(strip_quick_play_game_args(game));
  if (in.join_address) {
    std::error_code ignored;
    // The error code overload keeps a file system failure from throwing, so a folder that cannot
    // be made does not stop the launch.
    fs::create_directories(in.game_dir / "quickPlay", ignored);
    const std::string& address = *in.join_address;
    if (version_supports_quick_play_multiplayer(in.version_id, in.base_version_id)) {
      const std::string& log_path = in.placeholders.quick_play_path.empty()
                                        ? quick_play_log_path(in.game_dir)
                                        : in.placeholders.quick_play_path;
      game.insert(game.end(), {"--quickPlayPath", log_path, "--quickPlayMultiplayer", address});
    }
    // The old flags are added even when quick play is supported. Joining "host:25570" on 1.20
    // gives --quickPlayMultiplayer host:25570 and then --server host --port 25570.
    ServerAddress server = split_server_address(address);
    game.insert(game.end(), {"--server", std::move(server.host), "--port", std::move(server.port)});
  }
  return game;
}

}  // namespace

std::expected<ArgumentStageResult, std::string> assemble_launch_arguments(
    const ArgumentStageInput& in) {
  ArgumentStageResult result;
  result.jvm_args = jvm_list(in);
  result.game_args = game_list(in);
  const auto& game = result.game_args;

  const AccountSummary& account = in.account;
  in.diagnostic(
      "[Launch] join quick-play/server args: " + debug_list(join_related_game_args(game)) + "\n");
  in.diagnostic("[Launch] auth_mode=" + account.auth_mode + " user_type=" + account.user_type +
                " has_access_token=" + std::string(yes_no(account.has_access_token)) +
                " authlib_injector=" + std::string(yes_no(account.authlib_injector)) + "\n");

  arguments::FullLaunchDump dump{
      .version_id = in.version_id,
      .raw_server_address = in.raw_server_address,
      .join_address = in.join_address,
      .game_dir = in.game_dir.string(),
      .auth_mode = account.auth_mode,
      .user_type = account.user_type,
      .has_access_token = account.has_access_token,
      .authlib_injector = account.authlib_injector,
      .features = in.features,
      .game_args = game,
      .access_token = in.placeholders.access_token,
  };
  result.dump_places = arguments::write_full_launch_dump(in.game_dir, dump, in.diagnostic);
  // The list always starts with the game folder, so back() has an element to return. It is a place
  // that was tried, which does not prove that the write there succeeded.
  result.dump_path = result.dump_places.back();

  // game_list has already stripped both forms, so a hit means that a step after the stripping put
  // one back.
  const bool singleplayer = std::ranges::find(game, "--quickPlaySingleplayer") != game.end();
  const bool placeholder = std::ranges::any_of(
      game, [](const std::string& arg) { return arg.starts_with("${quickPlay"); });
  if (singleplayer || placeholder)
    return std::unexpected(
        "Внутренняя ошибка запуска: в argv остался singleplayer/placeholder quick-play (sp=" +
        std::string(yes_no(singleplayer)) + ", placeholder=" + std::string(yes_no(placeholder)) +
        "). Смотрите " + result.dump_path.string());
  const bool joins = std::ranges::any_of(game, [](const std::string& arg) {
    return arg == "--quickPlayMultiplayer" || arg == "--server";
  });
  if (in.join_address && !joins)
    return std::unexpected(
        "Внутренняя ошибка запуска: нет --quickPlayMultiplayer/--server при join. Смотрите " +
        result.dump_path.string());
  return result;
}

std::vector<std::string> finish_jvm_list(std::vector<std::string> jvm_args,
                                         const std::optional<AuthlibInjectorAgent>& injector,
                                         bool is_forge, std::string_view java_executable,
                                         const DiagnosticSink& diagnostic) {
  // Inserted before the Forge filter, so the agent passes through it too. A jar C:\a\i.jar with
  // server S becomes "-javaagent:C:/a/i.jar=S".
  if (injector)
    jvm_args.insert(jvm_args.begin(), "-javaagent:" + forward_slashes(injector->jar.string()) +
                                          "=" + injector->server);
  std::vector<std::string> removed;
  if (is_forge) {
    ForgeJvmFilter filtered = filter_forge_problematic_jvm_args(jvm_args);
    jvm_args = std::move(filtered.kept);
    removed = std::move(filtered.removed);
  }
  diagnostic("[Launch] Forge: " + std::string(yes_no(is_forge)) +
             ", Java: " + std::string(java_executable) + "\n");
  if (!removed.empty())
    diagnostic("[Launch] Forge: удалены проблемные JVM args: " + debug_list(removed) + "\n");
  return jvm_args;
}

}  // namespace services::game::arguments
