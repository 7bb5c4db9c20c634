/*
 * Starts the game, reports whether it runs and stops it. Launching goes to a worker and answers
 * with an id once the pipeline returns; the two checks and the stop run at once on the calling
 * thread, so they do not queue behind a launch still in progress.
 */
#include "commands/launch_commands.hpp"

#include "infra/try.hpp"
#include "models/launch.hpp"
#include "services/game/launcher/launch/pipeline.hpp"
#include "services/game/launcher/process/running.hpp"
#include "services/game/launcher/process/stop.hpp"

namespace commands {
namespace {

namespace launch = services::game::launcher::launch;
namespace process = services::game::launcher::process;

Result launch_game(const Args& args, const Context& context) {
  auto version_id = TRY(args.required<std::string>("versionId"));
  auto version_url = TRY(args.optional<std::string>("versionUrl"));
  auto server_address = TRY(args.optional<std::string>("serverAddress"));
  // The three strings are moved into the request, so they must not be read after this call.
  const std::uint64_t launch_id = TRY(launch::launch_game(
      context.app, {std::move(version_id), std::move(version_url), std::move(server_address)}));
  return json::to_document(models::launch::GameLaunched{launch_id});
}

Result is_game_running_now(const Args&, const Context&) {
  return json::Document(process::is_game_running_now());
}

Result is_minecraft_client_running(const Args&, const Context&) {
  // This asks about Minecraft Java processes, a separate check from the one in
  // is_game_running_now, so the two answers can differ.
  return json::Document(process::is_minecraft_java_process_running_except(0));
}

Result stop_game(const Args&, const Context&) {
  // The stop reports nothing back, so null means that it was asked for, not that a game was
  // running.
  process::stop_game();
  return nullptr;
}

}  // namespace

void register_launch_commands(CommandTable& table) {
  table.add("launch_game", Kind::async, launch_game);
  table.add("is_game_running_now", Kind::sync, is_game_running_now);
  table.add("is_minecraft_client_running", Kind::sync, is_minecraft_client_running);
  table.add("stop_game", Kind::sync, stop_game);
}

}  // namespace commands
