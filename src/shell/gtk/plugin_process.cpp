#include <glib.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/executable.hpp"
#include "shell/gtk/error_text.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/plugin_args.hpp"
#include "shell/restart.hpp"

namespace shell::gtk::plugins {
namespace {

// This process's own command line, program first.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : raw) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return args;
}

std::expected<void, std::string> spawn_again(const std::optional<std::filesystem::path>& program) {
  auto args = own_arguments();
  if (args.empty()) return std::unexpected("restart: cannot read the command line");
  // argv[0] may be a bare name found on the search path; start this very program instead.
  if (program) args.front() = program->string();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The new program waits for this one to end before it opens its window (see main).
  gchar** env = g_environ_setenv(g_get_environ(), shell::RESTART_OF_VARIABLE,
                                 std::to_string(::getpid()).c_str(), TRUE);
  GError* error = nullptr;
  const bool spawned = g_spawn_async(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr,
                                     nullptr, nullptr, &error);
  g_strfreev(env);
  if (spawned) return {};
  return std::unexpected("restart: " + take_error_text(error));
}

}  // namespace

Plugin process() {
  return {"process", [](Application& app) {
            // Taken at start: once an update has swapped the program folder, the running
            // executable's own link names the folder it was moved to, not the installed path.
            const auto program = platform::executable_path();
            app.router().add_plugin("plugin:process|exit", [&app](PluginCall call, Reply reply) {
              const int code =
                  static_cast<int>(plugin_args::integer(call.args, "code").value_or(0));
              reply(CallResult(nullptr));
              app.exit(code);
            });
            app.router().add_plugin("plugin:process|restart",
                                    [&app, program](PluginCall, Reply reply) {
                                      // The new process must not find this one still holding the
                                      // single-instance socket.
                                      app.release_single_instance();
                                      auto spawned = spawn_again(program);
                                      if (!spawned) return reply(std::unexpected(spawned.error()));
                                      reply(CallResult(nullptr));
                                      app.exit(0);
                                    });
          }};
}

}  // namespace shell::gtk::plugins
