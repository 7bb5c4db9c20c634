/*
 * Registers on the router the commands a page can call for program facts, events, windows, new
 * windows and heap collection. Each handler reads its arguments from the call's JSON and answers
 * through its reply before it returns, except heap collection, which passes the reply on and is
 * answered later. The window operations share a wrapper that finds the target by label, so an
 * operation sees only a window that was found. The handlers hold the application by reference, so
 * it must outlive them.
 */
#include <algorithm>

#include "shell/config.hpp"
#include "shell/file_drop.hpp"
#include "shell/gtk/page_collection.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/page_scripts.hpp"
#include "shell/plugin_args.hpp"

namespace shell::gtk::plugins {
namespace {

CallResult ok(json::Document value = nullptr) { return value; }

// Gives empty text when there is no value, and callers treat empty as not given: an empty label
// falls back to the caller's window or is refused.
std::string string_arg(const nlohmann::json& args, const char* key) {
  return plugin_args::text(args, key).value_or("");
}

// A number outside 0 to 100000 counts as not given, which also keeps the cast to int in range: a
// new window's width of -5 or 200000 becomes the fallback, 800.
int int_arg(const nlohmann::json& args, const char* key, int fallback) {
  const auto v = plugin_args::integer(args, key);
  return v && *v >= 0 && *v <= 100000 ? static_cast<int>(*v) : fallback;
}

// The pair is width first: (800, 600) becomes {"width": 800, "height": 600}.
json::Document size_of(std::pair<int, int> size) {
  json::Document d = json::Document::object();
  d["width"] = size.first;
  d["height"] = size.second;
  return d;
}

// The handlers keep only a view of each text and copy it at every call, so the characters behind
// the views must live as long as the handlers.
void add_app_info(Application& app) {
  const auto& id = config::identity();
  auto text = [&app](std::string name, std::string_view value) {
    app.router().add_plugin("plugin:app|" + name,
                            [value](PluginCall, Reply reply) { reply(ok(std::string(value))); });
  };
  text("version", id.version);
  text("name", id.product_name);
  text("identifier", id.identifier);
  text("framework_version", config::FRAMEWORK_VERSION);
}

void add_events(Application& app) {
  auto& router = app.router();
  // Page listeners live in the page; the native side broadcasts every event to every window.
  router.add_plugin("plugin:event|listen", [](PluginCall, Reply reply) { reply(ok()); });
  router.add_plugin("plugin:event|unlisten", [](PluginCall, Reply reply) { reply(ok()); });
  router.add_plugin("plugin:event|emit", [&app](PluginCall call, Reply reply) {
    const std::string event = string_arg(call.args, "event");
    // Checked before anything is sent, so a refused name reaches no window.
    if (!page_scripts::is_valid_event_name(event))
      return reply(std::unexpected("invalid event name: " + event));
    // The payload travels on as JSON text, not as a parsed value.
    app.emit(event, plugin_args::any(call.args, "payload").dump());
    reply(ok());
  });
  router.add_plugin("plugin:event|emit_to", [&app](PluginCall call, Reply reply) {
    const std::string event = string_arg(call.args, "event");
    if (!page_scripts::is_valid_event_name(event))
      return reply(std::unexpected("invalid event name: " + event));
    app.emit_to(string_arg(call.args, "target"), event,
                plugin_args::any(call.args, "payload").dump());
    // Says only that the event was handed on; a target that names no window is not reported from
    // here.
    reply(ok());
  });
}

// Window operations act on the window named by "label", the caller's own when none is given.
using WindowOp = std::function<CallResult(WebviewWindow&, const nlohmann::json& args)>;

// Registers op under the window prefix. Its result goes to the page as it is, so an operation
// reports a failure by returning an unexpected text.
void add_window_op(Application& app, const std::string& name, WindowOp op) {
  app.router().add_plugin("plugin:window|" + name, [&app, op](PluginCall call, Reply reply) {
    std::string label = string_arg(call.args, "label");
    if (label.empty()) label = call.label;
    auto window = app.webview(label);
    if (!window) return reply(std::unexpected("window not found: " + label));
    reply(op(*window, call.args));
  });
}

void add_windows(Application& app) {
  app.router().add_plugin("plugin:window|get_all_windows", [&app](PluginCall, Reply reply) {
    json::Document labels = json::Document::array();
    for (const auto& label : app.window_labels()) labels.push_back(label);
    reply(ok(std::move(labels)));
  });
  // Adapts a window method with no arguments and no result: it runs on the found window and the
  // page gets null.
  auto action = [](void (WebviewWindow::*method)()) {
    return [method](WebviewWindow& w, const nlohmann::json&) -> CallResult {
      (w.*method)();
      return ok();
    };
  };
  // Takes the method as a generic parameter because the queries need not share a return type; the
  // result only has to convert to a JSON document.
  auto query = [](auto method) {
    return [method](WebviewWindow& w, const nlohmann::json&) -> CallResult {
      return ok((w.*method)());
    };
  };
  add_window_op(app, "close", action(&WebviewWindow::request_close));
  add_window_op(app, "minimize", action(&WebviewWindow::minimize));
  add_window_op(app, "toggle_maximize", action(&WebviewWindow::toggle_maximize));
  add_window_op(app, "internal_toggle_maximize", action(&WebviewWindow::toggle_maximize));
  add_window_op(app, "start_dragging", action(&WebviewWindow::start_dragging));
  add_window_op(app, "set_focus", action(&WebviewWindow::set_focus));
  add_window_op(app, "set_title", [](WebviewWindow& w, const nlohmann::json& args) -> CallResult {
    w.set_title(string_arg(args, "value"));
    return ok();
  });
  add_window_op(app, "title", query(&WebviewWindow::title));
  add_window_op(app, "is_maximized", query(&WebviewWindow::is_maximized));
  add_window_op(app, "is_minimized", query(&WebviewWindow::is_minimized));
  add_window_op(app, "is_visible", query(&WebviewWindow::is_visible));
  add_window_op(app, "is_focused", query(&WebviewWindow::is_focused));
  add_window_op(app, "scale_factor", query(&WebviewWindow::scale_factor));
  add_window_op(app, "inner_size", [](WebviewWindow& w, const nlohmann::json&) -> CallResult {
    return ok(size_of(w.inner_size()));
  });
  // Window tests cannot drag files from another program; under automation they hand the
  // window a URI list, which takes the same road as a real drop.
  if (app.automation())
    add_window_op(app, "simulate_file_drop",
                  [](WebviewWindow& w, const nlohmann::json& args) -> CallResult {
                    const auto paths = file_drop::paths_of_uri_list(string_arg(args, "uris"));
                    // A coordinate outside 0 to 100000 becomes 0, so a negative position cannot be
                    // simulated.
                    const double x = int_arg(args, "x", 0), y = int_arg(args, "y", 0);
                    // The hover comes first, at the same point and with no paths; only the drop
                    // carries the files.
                    w.deliver_file_drag(file_drop::Phase::over, {}, x, y);
                    w.deliver_file_drag(file_drop::Phase::drop, paths, x, y);
                    return ok();
                  });
  add_window_op(app, "outer_position", [](WebviewWindow& w, const nlohmann::json&) -> CallResult {
    const auto [x, y] = w.outer_position();
    json::Document d = json::Document::object();
    d["x"] = x;
    d["y"] = y;
    return ok(std::move(d));
  });
}

// Only application pages can be opened, so a created window gets the bridge like "main".
void add_webview_creation(Application& app) {
  // Checks the label and the address before any window is made, then fills the options with
  // defaults for what the page left out.
  app.router().add_plugin(
      "plugin:webview|create_webview_window", [&app](PluginCall call, Reply reply) {
        const auto options = plugin_args::object(call.args, "options");
        WindowOptions o;
        o.label = string_arg(options, "label");
        // Later commands find the window by its label, and there an empty label means the caller's
        // own window, so an empty one could not be addressed.
        if (o.label.empty()) return reply(std::unexpected("a window needs a label"));
        std::string url = string_arg(options, "url");
        // A url with "://" must already be an application page. Other text is taken as a path
        // under the application's origin: "settings" and "/settings" both end in "/settings", and
        // "about:blank" becomes the path "/about:blank". An empty url takes the checking branch as
        // well, because front() below needs at least one character.
        if (url.empty() || url.find("://") != std::string::npos) {
          if (!page_scripts::is_app_page_uri(url))
            return reply(std::unexpected("only application pages can be opened: " + url));
        } else {
          url = std::string(page_scripts::APP_ORIGIN) + (url.front() == '/' ? "" : "/") + url;
        }
        o.url = url;
        o.title = string_arg(options, "title");
        // Sizes go through int_arg, so an out-of-range one gets the default here instead of
        // failing the call.
        o.width = int_arg(options, "width", 800);
        o.height = int_arg(options, "height", 600);
        o.min_width = int_arg(options, "minWidth", 0);
        o.min_height = int_arg(options, "minHeight", 0);
        o.resizable = plugin_args::boolean(options, "resizable").value_or(true);
        o.decorations = plugin_args::boolean(options, "decorations").value_or(true);
        o.center = plugin_args::boolean(options, "center").value_or(false);
        o.focus = plugin_args::boolean(options, "focus").value_or(true);
        auto created = app.create_window(o);
        // Must come before the window is used: created holds no window on failure, only the error
        // text.
        if (!created) return reply(std::unexpected(created.error()));
        if (o.focus) (*created)->set_focus();
        reply(ok());
      });
}

// The page asks for this when it has gone idle after use: the removed elements of what it showed
// are freed only by a full collection of its script heap.
void add_page_collection(Application& app) {
  app.router().add_plugin("plugin:webview|collect_garbage", [&app](PluginCall call, Reply reply) {
    // Looks up the caller's own label and ignores any label argument, so a page can ask only for
    // its own heap to be collected.
    auto window = app.webview(call.label);
    if (!window || !window->view())
      return reply(std::unexpected("window not found: " + call.label));
    // The reply is moved along and answered when the web process responds, after this handler has
    // returned.
    collect_page_garbage(window->view(), std::move(reply));
  });
}

}  // namespace

Plugin core() {
  return {"core", [](Application& app) {
            add_app_info(app);
            add_events(app);
            add_windows(app);
            add_webview_creation(app);
            add_page_collection(app);
          }};
}

}  // namespace shell::gtk::plugins
