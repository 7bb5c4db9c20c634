#include <glib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/executable.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/error_text.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/plugin_args.hpp"
#include "shell/restart.hpp"

namespace shell::gtk::plugins {
namespace {

// The new program gets this program's path and the options that decide how it runs, not the
// rest of this command line: the .mrpack or the instance it named went to the page already
// and would be handed to it a second time.
std::expected<void, std::string> spawn_again(const std::optional<std::filesystem::path>& program,
                                             bool automation) {
  if (!program) return std::unexpected("restart: the program's own path is not known");
  std::vector<std::string> args{program->string()};
  if (automation) args.emplace_back(AUTOMATION_OPTION);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The new program waits for this one to end before it opens its window (see main).
  gchar** env = g_environ_setenv(g_get_environ(), shell::RESTART_OF_VARIABLE,
                                 std::to_string(::getpid()).c_str(), TRUE);
  GError* error = nullptr;
  const bool spawned =
      g_spawn_async(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  g_strfreev(env);
  if (spawned) return {};
  return std::unexpected("restart: " + take_error_text(error));
}

}  // namespace

Plugin process() {
  return {
      "process", [](Application& app) {
        // Taken at start: once an update has swapped the program folder, the running
        // executable's own link names the folder it was moved to, not the installed path.
        const auto program = platform::executable_path();
        app.router().add_plugin("plugin:process|exit", [&app](PluginCall call, Reply reply) {
          const int code = static_cast<int>(plugin_args::integer(call.args, "code").value_or(0));
          reply(CallResult(nullptr));
          app.exit(code);
        });
        app.router().add_plugin("plugin:process|restart", [&app, program](PluginCall, Reply reply) {
          // The new process must not find this one still holding the single-instance socket.
          app.release_single_instance();
          auto spawned = spawn_again(program, app.automation());
          if (!spawned) return reply(std::unexpected(spawned.error()));
          reply(CallResult(nullptr));
          app.exit(0);
        });
      }};
}

}  // namespace shell::gtk::plugins
