/*
 * Keeps window geometry across runs in one state file, as a map from window label to state. A hook
 * restores each window as it is created, and an exit hook saves the open ones. The page can ask
 * for the same save and restore, so both ways share save_all and restore.
 */
#include "infra/try.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/plugin_args.hpp"
#include "shell/window_state.hpp"

namespace shell::gtk::plugins {
namespace {

window_state::WindowState capture(const WebviewWindow& w) {
  window_state::WindowState s;
  int width = 0, height = 0;
  // The size is taken from GTK, not from inner_size, which multiplies by the scale factor: resize
  // expects GTK's own units, so a saved 800 by 600 comes back unchanged at scale 2.
  if (w.gtk_window()) gtk_window_get_size(w.gtk_window(), &width, &height);
  const auto [x, y] = w.outer_position();
  s.width = width;
  s.height = height;
  s.x = x;
  s.y = y;
  s.maximized = w.is_maximized();
  s.visible = w.is_visible();
  s.decorated = w.gtk_window() && gtk_window_get_decorated(w.gtk_window());
  return s;
}

// Size, position and maximized state come back; a window is never hidden by a restore.
void apply(WebviewWindow& w, const window_state::WindowState& s) {
  if (s.width > 0 && s.height > 0) w.resize(s.width, s.height);
  w.move(s.x, s.y);
  // Maximizing comes last, after the size and place for the unmaximized window have been asked
  // for.
  if (s.maximized) w.maximize();
}

std::expected<void, std::string> save_all(Application& app) {
  auto file = TRY(window_state::state_file_path());
  // The old states are loaded first and then overwritten label by label, so a window that is not
  // open now keeps its entry.
  auto states = window_state::load(file);
  for (const auto& label : app.window_labels())
    if (auto w = app.webview(label); w && w->gtk_window()) states[label] = capture(*w);
  return window_state::save(file, states);
}

void restore(WebviewWindow& w) {
  auto file = window_state::state_file_path();
  if (!file) return;
  const auto states = window_state::load(*file);
  // A label with no saved entry leaves the window as it was created.
  if (auto it = states.find(w.label()); it != states.end()) apply(w, it->second);
}

}  // namespace

Plugin window_state() {
  return {"window-state", [](Application& app) {
            app.add_window_created_hook([](WebviewWindow& w) { restore(w); });
            app.add_exit_hook([&app] { infra::ignore_failure(save_all(app)); });
            auto& r = app.router();
            r.add_plugin("plugin:window-state|filename", [](PluginCall, Reply reply) {
              reply(json::Document(std::string(window_state::FILE_NAME)));
            });
            r.add_plugin("plugin:window-state|save_window_state", [&app](PluginCall, Reply reply) {
              auto saved = save_all(app);
              reply(saved ? CallResult(nullptr) : CallResult(std::unexpected(saved.error())));
            });
            r.add_plugin("plugin:window-state|restore_state", [&app](PluginCall call, Reply reply) {
              // Without a "label" argument the calling window is the one restored.
              const std::string label = plugin_args::text(call.args, "label").value_or(call.label);
              auto w = app.webview(label);
              if (!w) return reply(std::unexpected("window not found: " + label));
              restore(*w);
              reply(CallResult(nullptr));
            });
          }};
}

}  // namespace shell::gtk::plugins
