#include <gtk/gtk.h>

#include "shell/gtk/plugins.hpp"
#include "shell/peer_links.hpp"

namespace shell::gtk::plugins {
namespace {

struct WindowRef {
  std::weak_ptr<PeerLinks> links;
  std::string label;
};

void close_links(gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  if (auto links = ref->links.lock()) links->close_owned_by(ref->label);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A page that loads anew (a reload, another page) owns nothing of the page before it.
  if (event == WEBKIT_LOAD_STARTED) close_links(data);
}

void on_destroy(GtkWidget*, gpointer data) { close_links(data); }

void connect(gpointer instance, const char* signal, GCallback handler, WindowRef ref) {
  g_signal_connect_data(
      instance, signal, handler, new WindowRef(std::move(ref)),
      [](gpointer data, GClosure*) { delete static_cast<WindowRef*>(data); }, GConnectFlags(0));
}

}  // namespace

// Peer connections for the pages; each closes with the window or page that made it.
Plugin peer() {
  return {"peer", [](Application& app) {
            auto links = std::make_shared<PeerLinks>(
                [&app](const std::string& label, std::string_view event, std::string payload) {
                  app.emit_to(label, event, std::move(payload));
                });
            for (const std::string_view operation : PeerLinks::operations()) {
              const std::string name(operation);
              app.router().add_plugin(
                  "plugin:peer|" + name, [&app, links, name](PluginCall call, Reply reply) {
                    // The first connection starts GStreamer, which may take a while: not on
                    // the window's thread.
                    if (name != "create")
                      return links->call(call.label, name, call.args, std::move(reply));
                    app.blocking_pool().post(
                        [links, call = std::move(call), reply = std::move(reply)]() mutable {
                          links->call(call.label, "create", call.args, std::move(reply));
                        });
                  });
            }
            app.add_window_created_hook([links](WebviewWindow& window) {
              const WindowRef ref{links, window.label()};
              connect(window.view(), "load-changed", G_CALLBACK(on_load_changed), ref);
              connect(window.gtk_window(), "destroy", G_CALLBACK(on_destroy), ref);
            });
            app.add_exit_hook([links] { links->close_all(); });
          }};
}

}  // namespace shell::gtk::plugins
