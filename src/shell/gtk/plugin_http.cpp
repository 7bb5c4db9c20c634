#include "shell/config.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/http_plugin.hpp"

namespace shell::gtk::plugins {

// Requests run on the blocking pool so a slow server never holds up the window.
Plugin http() {
  return {"http", [](Application& app) {
            auto client = std::make_shared<infra::http::Client>(infra::http::http_client());
            app.router().add_plugin(
                "plugin:http|fetch", [&app, client](PluginCall call, Reply reply) {
                  app.blocking_pool().post(
                      [client, args = std::move(call.args), reply = std::move(reply)]() mutable {
                        reply(http_plugin::fetch(args, config::http_scope(), *client));
                      });
                });
          }};
}

}  // namespace shell::gtk::plugins
