#pragma once
// The application on GTK 3 + WebKitGTK: its windows by label, the page bridge, events to every
// window, the tray and the login item, and the run loop. Plugins add the framework operations
// the pages call; the builder puts them together in a fixed order.
#include <webkit2/webkit2.h>

#include <any>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "infra/worker_pool.hpp"
#include "shell/app_handle.hpp"
#include "shell/context.hpp"
#include "shell/gtk/webview_window.hpp"
#include "shell/invoke_router.hpp"
#include "shell/run_event.hpp"
#include "shell/single_instance.hpp"

namespace shell::gtk {

class Application;

struct Plugin {
  std::string name;
  std::function<void(Application&)> install;
};

class Application : public shell::AppHandle {
 public:
  ~Application() override;

  // shell::AppHandle
  void emit(std::string_view event, std::string payload_json) override;
  std::shared_ptr<shell::Window> window(std::string_view label) override;
  void exit(int code) override;
  const Icon* default_window_icon() const override;
  std::expected<std::shared_ptr<TrayIcon>, std::string> create_tray(TrayIconSpec spec) override;
  std::shared_ptr<TrayIcon> tray_by_id(std::string_view id) override;
  AutoLaunch* autolaunch() override { return autolaunch_.get(); }

  // Main thread only.
  std::shared_ptr<WebviewWindow> webview(std::string_view label);
  std::vector<std::string> window_labels();
  // Creates a window showing an application page; an existing label is refused.
  std::expected<std::shared_ptr<WebviewWindow>, std::string> create_window(
      const WindowOptions& options);
  // Emits to the window with `label` only.
  void emit_to(std::string_view label, std::string_view event, std::string payload_json);

  InvokeRouter& router() { return router_; }
  const ApplicationContext& context() const { return context_; }
  infra::WorkerPool& blocking_pool() { return blocking_pool_; }
  bool automation() const { return automation_; }

  // Plugins' hooks: a window was created (before its first load); the loop is about to end.
  void add_window_created_hook(std::function<void(WebviewWindow&)> hook) {
    window_created_hooks_.push_back(std::move(hook));
  }
  void add_exit_hook(std::function<void()> hook) { exit_hooks_.push_back(std::move(hook)); }
  // A user's close of a window goes by each guard first: one that returns true keeps the window
  // open (it asks the user itself, as an update's download does).
  void add_close_guard(std::function<bool(WebviewWindow&)> guard) {
    close_guards_.push_back(std::move(guard));
  }

  // Stops answering second starts and frees the socket (before a restart).
  void release_single_instance();

  // Runs until exit; returns the exit status. `on_event` sees every run event.
  int run(std::function<void(Application&, RunEvent&)> on_event);

  template <class T>
  T* state() {
    auto it = state_.find(std::type_index(typeid(T)));
    return it == state_.end() ? nullptr : std::any_cast<std::shared_ptr<T>>(it->second).get();
  }

 private:
  friend class ApplicationBuilder;
  Application(ApplicationContext context, bool automation);
  bool on_close_requested(WebviewWindow& window);
  void on_window_destroyed(WebviewWindow& window);
  void finish(int code);
  void end_on_signal();

  // Where the signals that end the program go once it runs its loop.
  struct EndSignals {
    Application* app = nullptr;
  };
  // Installs the loop's TERM, HUP and INT handlers (the program's life long), which take the
  // signals over from the latch that the builder arms before the first thing the exit steps
  // undo (platform/end_signal_latch.hpp).
  static std::shared_ptr<EndSignals> catch_end_signals(Application& app);

  ApplicationContext context_;
  bool automation_;
  WebKitWebContext* web_context_ = nullptr;
  InvokeRouter router_;
  infra::WorkerPool blocking_pool_;
  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<WebviewWindow>, std::less<>> windows_;
  std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> trays_;
  std::unique_ptr<AutoLaunch> autolaunch_;
  std::unique_ptr<single_instance::Listener> listener_;
  std::map<std::type_index, std::any> state_;
  std::function<void(Application&)> setup_;
  std::function<void(Application&, RunEvent&)> on_event_;
  std::vector<std::function<void(WebviewWindow&)>> window_created_hooks_;
  std::vector<std::function<void()>> exit_hooks_;
  std::vector<std::function<bool(WebviewWindow&)>> close_guards_;
  std::optional<int> exit_code_;
  bool exiting_ = false;
  bool ending_on_signal_ = false;
  // Read by queued second starts; cleared when the application goes away.
  std::shared_ptr<Application*> self_slot_;
  std::shared_ptr<EndSignals> end_signals_;
};

// The process should end at once: a running launcher took over the arguments.
struct HandedOver {};
// The process should end at once: a signal asked it to before it had a loop to end through
// (while handing over to a running launcher, or with no display); `signal` is its number.
struct EndedBySignal {
  int signal = 0;
};

class ApplicationBuilder {
 public:
  ApplicationBuilder& plugin(Plugin plugin);
  template <class T>
  ApplicationBuilder& manage(std::shared_ptr<T> value) {
    state_.emplace_back(std::type_index(typeid(T)), std::any(std::move(value)));
    return *this;
  }
  ApplicationBuilder& autostart(std::unique_ptr<AutoLaunch> autolaunch);
  // `handler` runs on the main thread for every second start.
  ApplicationBuilder& single_instance(
      std::function<void(Application&, single_instance::HandOver)> handler);
  ApplicationBuilder& setup(std::function<void(Application&)> step);
  // Makes the handler of the launcher's own commands once the application exists.
  ApplicationBuilder& invoke_handler(std::function<AppCommandHandler(Application&)> factory);

  // Catches the signals that end the program, takes the single-instance socket (or hands over
  // and answers HandedOver), opens the display, installs the plugins and creates the configured
  // window "main". A signal that comes before the socket is taken, or with no display, answers
  // EndedBySignal at once.
  std::expected<std::variant<std::unique_ptr<Application>, HandedOver, EndedBySignal>, std::string>
  build(ApplicationContext context, bool automation, const single_instance::HandOver& self);

 private:
  std::vector<Plugin> plugins_;
  std::vector<std::pair<std::type_index, std::any>> state_;
  std::unique_ptr<AutoLaunch> autolaunch_;
  std::function<void(Application&, single_instance::HandOver)> second_instance_;
  std::function<void(Application&)> setup_;
  std::function<AppCommandHandler(Application&)> invoke_factory_;
};

}  // namespace shell::gtk
