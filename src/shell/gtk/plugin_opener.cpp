/*
 * Opens URLs with the desktop's default application and shows items in the file manager. A URL has
 * to pass the configured scope and a path has to be absolute and exist before anything is
 * launched. Both commands work synchronously and answer before the handler returns, with null or
 * with an error text that names the URL or path.
 */
#include <gio/gio.h>

#include <filesystem>

#include "shell/config.hpp"
#include "shell/gtk/error_text.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/plugin_args.hpp"
#include "shell/url_scope.hpp"

namespace shell::gtk::plugins {
namespace {

std::expected<void, std::string> launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  return std::unexpected(take_error_text(error));
}

// Empty when GLib cannot make a URI of the path, as with a relative one.
std::string file_uri(const std::filesystem::path& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

// The file manager's "show this item" call; without one, the item's folder is opened.
std::expected<void, std::string> reveal(const std::filesystem::path& item) {
  // Having no session bus is not an error here; it leads to the folder fallback.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus) {
    const std::string uri = file_uri(item);
    const gchar* uris[] = {uri.c_str(), nullptr};
    // Waits at most 3000 ms. A timeout or a missing service gives null, and then the parent is
    // opened: "/tmp/a.txt" leads to "/tmp".
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    g_object_unref(bus);
    if (result) {
      g_variant_unref(result);
      return {};
    }
  }
  return launch_uri(file_uri(item.parent_path()));
}

}  // namespace

Plugin opener() {
  return {
      "opener", [](Application& app) {
        app.router().add_plugin("plugin:opener|open_url", [](PluginCall call, Reply reply) {
          const std::string url = plugin_args::text(call.args, "url").value_or("");
          if (!url_scope::opener_allowed(url, config::opener_scope()))
            return reply(std::unexpected("url not allowed on the configured scope: " + url));
          auto launched = launch_uri(url);
          if (!launched)
            return reply(std::unexpected("cannot open " + url + ": " + launched.error()));
          reply(CallResult(nullptr));
        });
        app.router().add_plugin("plugin:opener|reveal_item_in_dir", [](PluginCall call,
                                                                       Reply reply) {
          const std::filesystem::path path = plugin_args::text(call.args, "path").value_or("");
          std::error_code ec;
          // A missing argument gives an empty path, which is not absolute and ends here too. With
          // the error code exists does not throw, and a failed lookup counts as no such item.
          if (!path.is_absolute() || !std::filesystem::exists(path, ec))
            return reply(std::unexpected("no such item: " + path.string()));
          auto shown = reveal(path);
          if (!shown)
            return reply(std::unexpected("cannot show " + path.string() + ": " + shown.error()));
          reply(CallResult(nullptr));
        });
      }};
}

}  // namespace shell::gtk::plugins
