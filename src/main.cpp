// The program's entry: .env files, then the application — plugins, shared state, login item,
// single instance, setup step and command dispatcher, the context built on its own thread —
// and its event loop.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/pending_slot.hpp"
#include "commands/dispatcher.hpp"
#include "commands/registry.hpp"
#include "env/files.hpp"
#include "lifecycle/end_jobs.hpp"
#include "lifecycle/run_events.hpp"
#include "lifecycle/setup.hpp"
#include "platform/diagnostics.hpp"
#include "platform/executable.hpp"
#include "platform/heap_tuning.hpp"
#include "services/game/launcher/process/playtime_events.hpp"
#include "services/game/runtime/env.hpp"
#include "services/rpc/discord/presence.hpp"
#include "services/themes/themes.hpp"
#include "shell/autostart.hpp"
#include "shell/config.hpp"
#include "shell/context.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/restart.hpp"

namespace {

namespace gtk = shell::gtk;

// Prefers the path the platform reports, then the first argument made absolute against the working
// folder: "./quarnel" started in /opt gives a path under /opt. The error_code overload keeps a
// failure from throwing; the path is then empty.
std::filesystem::path own_executable(const std::vector<std::string>& argv) {
  if (auto exe = platform::executable_path()) return *exe;
  std::error_code ec;
  return argv.empty() ? std::filesystem::path("quarnel")
                      : std::filesystem::absolute(argv.front(), ec);
}

// Gives an empty string when the folder cannot be read, for example because it was deleted,
// instead of throwing.
std::string working_folder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// Loads the environment, describes the application to the builder, builds it and runs its loop.
// The callbacks refer to locals of this function, so these must live as long as the loop; they do,
// since the function returns only when no loop has started and otherwise ends the process itself.
int run(const std::vector<std::string>& argv) {
  env::load_dotenv_files();
  services::game::runtime::env::load_project_env_for_runtime();

  // The same two slots go to the builder, the setup step and the command context, so what setup
  // stashes a command can find.
  auto mrpack = std::make_shared<app::PendingMrpackOpen>();
  auto profile = std::make_shared<app::PendingProfileLaunch>();
  const lifecycle::Hooks hooks{
      .finish_playtime_session =
          [](app::EventSink& app) {
            services::game::launcher::process::finish_playtime_at_exit(app);
          },
      .discord_shutdown = services::rpc::discord::shutdown,
      .ensure_example_theme = services::themes::ensure_example_theme,
  };
  bool automation = false;
  for (const auto& arg : argv) automation = automation || arg == gtk::AUTOMATION_OPTION;

  gtk::ApplicationBuilder builder;
  builder.plugin(gtk::plugins::core())
      .plugin(gtk::plugins::opener())
      .plugin(gtk::plugins::dialog())
      .plugin(gtk::plugins::updater())
      .plugin(gtk::plugins::process())
      .plugin(gtk::plugins::window_state())
      .plugin(gtk::plugins::http())
      .plugin(gtk::plugins::peer());
  builder.manage(mrpack).manage(profile);
  // When no login item can be set up for the user, none is registered and the start goes on.
  if (auto autolaunch = shell::XdgAutoLaunch::for_user(
          std::string(shell::config::identity().product_name), own_executable(argv)))
    builder.autostart(std::make_unique<shell::XdgAutoLaunch>(std::move(*autolaunch)));
  builder.single_instance([](gtk::Application& app, shell::single_instance::HandOver hand_over) {
    lifecycle::on_second_instance(app, hand_over.args);
  });
  // The slots and arguments are captured by value, but `hooks` by reference to the local above.
  builder.setup([mrpack, profile, argv, &hooks](gtk::Application& app) {
    lifecycle::on_setup(app, *mrpack, *profile, argv, hooks);
  });

  const commands::CommandTable table = commands::build_command_table();
  infra::WorkerPool workers;
  // Declared after the table and the worker pool it refers to, so that on an early return it is
  // destroyed before them.
  std::unique_ptr<commands::Dispatcher> dispatcher;
  builder.invoke_handler([&](gtk::Application& app) -> shell::AppCommandHandler {
    // Made only once the builder supplies the application, because the command context needs a
    // reference to it. The returned handler reaches the dispatcher through the local variable,
    // which stays its owner.
    dispatcher = std::make_unique<commands::Dispatcher>(
        table, commands::Context{app, *mrpack, *profile, lifecycle::desktop_sync(app)}, workers);
    return [&dispatcher](std::string name, nlohmann::json args, shell::Reply reply) {
      return dispatcher->dispatch_command(
          commands::Call{std::move(name), std::move(args), std::move(reply)});
    };
  });

  // The initial error only fills the variable until the thread assigns the real result.
  std::expected<shell::ApplicationContext, std::string> context = std::unexpected("not built");
  // The context is written by reference from that thread and read only after this call has
  // returned. A thread that cannot be started and a context that cannot be built are reported
  // separately.
  auto thread =
      shell::run_on_thread_with_stack(shell::CONTEXT_THREAD_STACK, "gen-app-context", [&context] {
        context = shell::build_context(
            shell::AssetTable(shell::generated::WEB_ASSETS, shell::generated::WEB_ASSET_COUNT),
            std::span(shell::generated::DEFAULT_ICON_PNG, shell::generated::DEFAULT_ICON_PNG_SIZE));
      });
  if (!thread) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", thread.error().c_str());
    return 101;
  }
  if (!context) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n",
                 context.error().c_str());
    return 101;
  }

  auto built = builder.build(std::move(*context), automation,
                             shell::single_instance::HandOver{argv, working_folder()});
  if (!built) {
    std::fprintf(stderr, "error while building the application: %s\n", built.error().c_str());
    return 101;
  }
  // Another running copy has taken the arguments, so this process ends successfully without a
  // loop.
  if (std::holds_alternative<gtk::HandedOver>(*built)) return 0;
  // Asked to end before there was a loop: nothing has started that its exit steps would end.
  if (const auto* ended = std::get_if<gtk::EndedBySignal>(&*built)) return 128 + ended->signal;
  // The two other outcomes have returned above, so this std::get cannot throw.
  auto& app = *std::get<std::unique_ptr<gtk::Application>>(*built);
  const int code = app.run([mrpack, &hooks](gtk::Application& a, shell::RunEvent& event) {
    lifecycle::on_run_event(a, *mrpack, event, hooks);
  });
  // Runs after the loop has ended and before the flush, so that its own messages are flushed as
  // well.
  lifecycle::end_running_jobs(std::chrono::seconds(10));
  // Asynchronous commands still running hold the application handle: end without unwinding.
  std::fflush(nullptr);
  // _Exit runs no destructors or atexit handlers and need not flush the streams, so the flush has
  // to come before it.
  std::_Exit(code);
}

}  // namespace

// Standard error is routed first, so that messages from the later steps go the same way. The wait
// for a replaced program comes before the environment is loaded and anything is built, and the
// arguments are copied into strings that the rest of the program uses.
int main(int argc, char** argv) {
  platform::diagnostics::route_standard_error();
  shell::wait_for_replaced_program();
  platform::keep_freed_heap_for_reuse();
  env::load_entry_env();
  return run(std::vector<std::string>(argv, argv + argc));
}
