#include "shell/gtk/application.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <chrono>
#include <cstdio>

#include "platform/end_signal_latch.hpp"
#include "platform/executable.hpp"
#include "shell/config.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/schemes.hpp"
#include "shell/gtk/tray_indicator.hpp"
#include "shell/gtk/view_settings.hpp"
#include "shell/gtk/web_extension/collect_message.hpp"
#include "shell/page_scripts.hpp"

namespace shell::gtk {

namespace {

WebKitWebContext* new_launcher_web_context() {
  WebKitWebContext* context = new_web_context();
  // Only the program's own folder, as for its other modules.
  if (auto exe = platform::executable_path())
    webkit_web_context_set_web_extensions_directory(
        context, (exe->parent_path() / web_extension::FOLDER).c_str());
  return context;
}

}  // namespace

Application::Application(ApplicationContext context, bool automation)
    : context_(std::move(context)), automation_(automation) {
  web_context_ = new_launcher_web_context();
  register_schemes(web_context_, context_);
  if (automation_) enable_automation(*this, web_context_);
}

Application::~Application() {
  if (self_slot_) *self_slot_ = nullptr;
  if (end_signals_) end_signals_->app = nullptr;
  release_single_instance();
  {
    std::lock_guard guard(windows_mutex_);
    windows_.clear();
  }
  trays_.clear();
  if (web_context_) g_object_unref(web_context_);
}

void Application::release_single_instance() {
  if (listener_) listener_->close();
}

void Application::emit(std::string_view event, std::string payload_json) {
  auto script = page_scripts::event_script(event, payload_json);
  if (!script) return;
  run_on_main([this, script = std::move(*script)] {
    for (const auto& label : window_labels())
      if (auto w = webview(label)) w->evaluate(script);
  });
}

void Application::emit_to(std::string_view label, std::string_view event,
                          std::string payload_json) {
  auto script = page_scripts::event_script(event, payload_json);
  if (!script) return;
  run_on_main([this, label = std::string(label), script = std::move(*script)] {
    if (auto w = webview(label)) w->evaluate(script);
  });
}

std::shared_ptr<shell::Window> Application::window(std::string_view label) {
  return webview(label);
}

std::shared_ptr<WebviewWindow> Application::webview(std::string_view label) {
  std::lock_guard guard(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> Application::window_labels() {
  std::lock_guard guard(windows_mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

std::expected<std::shared_ptr<WebviewWindow>, std::string> Application::create_window(
    const WindowOptions& options) {
  if (webview(options.label))
    return std::unexpected("a window labelled " + options.label + " already exists");
  auto window = std::make_shared<WebviewWindow>(
      options, web_context_, automation_,
      [this](WebviewWindow& w) { return on_close_requested(w); },
      [this](WebviewWindow& w) { on_window_destroyed(w); });
  install_bridge(*this, window);
  {
    std::lock_guard guard(windows_mutex_);
    windows_[options.label] = window;
  }
  for (const auto& hook : window_created_hooks_) hook(*window);
  window->load();
  return window;
}

// How long a closed window's page may take for its page-hide handlers, off the screen already:
// two seconds, as a session's end still has, was too short for a busy two-core machine.
constexpr std::chrono::seconds CLOSING_PAGE_UNLOAD{10};

bool Application::on_close_requested(WebviewWindow& window) {
  for (const auto& guard : close_guards_)
    if (guard(window)) return true;
  bool keep = false;
  RunEvent event = CloseRequested{window.label(), [&keep] { keep = true; }};
  if (on_event_) on_event_(*this, event);
  if (keep) return keep;
  // A window the user closes unloads its page first, so its page-hide calls (leaving a room,
  // going offline) are sent. It leaves the screen at once, so a busy machine's slow unload
  // delays nothing the user sees.
  if (GtkWindow* shown = window.gtk_window()) gtk_widget_hide(GTK_WIDGET(shown));
  if (!window.unload_page(CLOSING_PAGE_UNLOAD))
    std::fprintf(stderr, "[Shell] the page of %s did not unload within %lld s\n",
                 window.label().c_str(), static_cast<long long>(CLOSING_PAGE_UNLOAD.count()));
  return keep;
}

void Application::on_window_destroyed(WebviewWindow& window) {
  // Dropped after the signal returns, so the window is not deleted inside its own handler.
  post_to_main([this, label = window.label()] {
    std::shared_ptr<WebviewWindow> dropped;
    std::lock_guard guard(windows_mutex_);
    if (auto it = windows_.find(label); it != windows_.end() && !it->second->gtk_window()) {
      dropped = std::move(it->second);
      windows_.erase(it);
    }
  });
}

void Application::exit(int code) {
  run_on_main([this, code] { finish(code); });
}

void Application::finish(int code) {
  if (exiting_) return;
  exiting_ = true;
  exit_code_ = code;
  // Let go first: a start from now on is a launcher of its own, whatever the exit steps below
  // still wait for, and is never handed to a process on its way out.
  release_single_instance();
  RunEvent event = ExitEvent{};
  if (on_event_) on_event_(*this, event);
  for (const auto& hook : exit_hooks_) hook();
  gtk_main_quit();
}

void Application::end_on_signal() {
  // A second signal can come while a page unloads, inside that wait's own loop.
  if (exiting_ || ending_on_signal_) return;
  ending_on_signal_ = true;
  // Before the pages' unload is waited for, as before every wait of an exit.
  release_single_instance();
  // As a window the user closes: each page unloads first (two seconds for all), so its
  // page-hide calls (leaving a room, going offline) go out.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (const auto& label : window_labels()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (auto w = webview(label)) w->unload_page(left);
  }
  finish(0);
}

const Icon* Application::default_window_icon() const {
  return context_.default_window_icon ? &*context_.default_window_icon : nullptr;
}

std::expected<std::shared_ptr<TrayIcon>, std::string> Application::create_tray(TrayIconSpec spec) {
  if (trays_.contains(spec.id))
    return std::unexpected("a tray icon with the id " + spec.id + " exists");
  const std::string id = spec.id;
  auto tray = create_indicator(std::move(spec));
  if (!tray) return std::unexpected(tray.error());
  trays_[id] = *tray;
  return *tray;
}

std::shared_ptr<TrayIcon> Application::tray_by_id(std::string_view id) {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

std::shared_ptr<Application::EndSignals> Application::catch_end_signals(Application& app) {
  // The session's log-out or shut-down (SIGTERM, SIGHUP) and Ctrl+C in a terminal (SIGINT) end
  // the program through its normal finish, so the play time of a running game is saved and the
  // single-instance socket freed. GLib's handler only wakes the main loop; the work runs there.
  auto signals = std::make_shared<EndSignals>(EndSignals{&app});
  for (const int signo : {SIGTERM, SIGHUP, SIGINT})
    g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, signo,
        +[](gpointer data) -> gboolean {
          EndSignals& to = **static_cast<std::shared_ptr<EndSignals>*>(data);
          if (to.app) to.app->end_on_signal();
          return G_SOURCE_CONTINUE;
        },
        new std::shared_ptr<EndSignals>(signals),
        +[](gpointer data) { delete static_cast<std::shared_ptr<EndSignals>*>(data); });
  return signals;
}

int Application::run(std::function<void(Application&, RunEvent&)> on_event) {
  on_event_ = std::move(on_event);
  // The loop's handlers take the signals over from the latch first, so none falls between the
  // two. One that came while the application was being built ends it as the loop starts; the
  // setup step of a program already ending does not run.
  end_signals_ = catch_end_signals(*this);
  if (platform::end_signal_latch::caught() != 0) post_to_main([this] { end_on_signal(); });
  if (setup_)
    post_to_main([this] {
      if (!exiting_ && !ending_on_signal_) setup_(*this);
    });
  gtk_main();
  return exit_code_.value_or(0);
}

ApplicationBuilder& ApplicationBuilder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::autostart(std::unique_ptr<AutoLaunch> autolaunch) {
  autolaunch_ = std::move(autolaunch);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::single_instance(
    std::function<void(Application&, single_instance::HandOver)> handler) {
  second_instance_ = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(std::function<void(Application&)> step) {
  setup_ = std::move(step);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::invoke_handler(
    std::function<AppCommandHandler(Application&)> factory) {
  invoke_factory_ = std::move(factory);
  return *this;
}

std::expected<std::variant<std::unique_ptr<Application>, HandedOver, EndedBySignal>, std::string>
ApplicationBuilder::build(ApplicationContext context, bool automation,
                          const single_instance::HandOver& self) {
  mark_main_thread();
  // Until the loop runs, a signal is kept by the latch, and a hand-over waits on it too: with no
  // loop to end through, a program asked to end before it holds the socket ends at once.
  platform::end_signal_latch::arm();
  const auto ended_by_signal = []() -> std::optional<EndedBySignal> {
    if (const int signo = platform::end_signal_latch::caught()) return EndedBySignal{signo};
    return std::nullopt;
  };
  // The listener posts second starts to the main loop, which runs only once the application
  // exists; the slot is cleared when the application goes away.
  auto target = std::make_shared<Application*>(nullptr);
  std::unique_ptr<single_instance::Listener> listener;
  if (second_instance_) {
    auto socket = single_instance::socket_path(config::identity().identifier);
    auto acquired = socket ? single_instance::acquire(
                                 *socket, self,
                                 [target, handler = second_instance_](single_instance::HandOver h) {
                                   post_to_main([target, handler, h = std::move(h)]() mutable {
                                     if (*target) handler(**target, std::move(h));
                                   });
                                 },
                                 {}, platform::end_signal_latch::descriptor())
                           : std::unexpected(socket.error());
    if (!acquired) {
      if (auto ended = ended_by_signal()) return *ended;
      std::fprintf(stderr, "[Quarnel] %s\n", acquired.error().c_str());
    } else if (std::holds_alternative<std::monostate>(*acquired)) {
      return HandedOver{};
    } else {
      listener = std::move(std::get<std::unique_ptr<single_instance::Listener>>(*acquired));
    }
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    if (auto ended = ended_by_signal()) return *ended;
    return std::unexpected("cannot open the display");
  }

  std::unique_ptr<Application> app(new Application(std::move(context), automation));
  *target = app.get();
  app->self_slot_ = target;
  app->listener_ = std::move(listener);
  app->autolaunch_ = std::move(autolaunch_);
  for (auto& [type, value] : state_) app->state_.emplace(type, std::move(value));
  for (const auto& plugin : plugins_) plugin.install(*app);
  if (invoke_factory_) app->router().set_app_commands(invoke_factory_(*app));
  app->setup_ = std::move(setup_);

  const auto& main = config::main_window();
  WindowOptions options;
  options.label = std::string(main.label);
  options.url = std::string(page_scripts::APP_ORIGIN) + std::string(main.page);
  options.title = std::string(main.title);
  options.width = main.width;
  options.height = main.height;
  options.min_width = main.min_width;
  options.min_height = main.min_height;
  options.resizable = main.resizable;
  options.decorations = main.decorations;
  options.center = main.center;
  options.focus = main.focus;
  options.visible = main.visible;
  if (auto created = app->create_window(options); !created) return std::unexpected(created.error());
  return app;
}

}  // namespace shell::gtk
