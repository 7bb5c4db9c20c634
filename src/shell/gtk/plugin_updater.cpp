#include <atomic>

#include "infra/try.hpp"
#include "platform/executable.hpp"
#include "services/game/cache.hpp"
#include "shell/config.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/plugin_args.hpp"
#include "shell/updater/updater.hpp"

namespace shell::gtk::plugins {
namespace {

using updater::Updater;

// The page names the offer it means by the id the check gave it.
std::expected<int, std::string> rid_of(const nlohmann::json& args) {
  auto rid = plugin_args::integer(args, "rid");
  if (!rid) return std::unexpected(std::string("updater: no update id"));
  return static_cast<int>(*rid);
}

CallResult done(const std::expected<void, std::string>& result) {
  TRY(result);
  return CallResult(nullptr);
}

std::shared_ptr<Updater> make_updater(Application& app) {
  const auto exe = platform::executable_path();
  updater::UpdaterSettings settings{
      .endpoints = updater::release_endpoints,
      .current_version = std::string(config::identity().version),
      .public_key = updater::trusted_public_key(app.automation()),
      .location = exe ? updater::install_location(*exe)
                      : std::unexpected(std::string("the program's own path is not known")),
      .download_page = config::updater().download_page,
      .package_folder = []() -> std::expected<std::filesystem::path, std::string> {
        auto tmp = TRY(services::game::cache::tmp_cache_dir());
        return tmp / "updates";
      },
  };
  // What an earlier update replaced is no longer running: this program started from the new one.
  if (settings.location)
    app.blocking_pool().post([where = *settings.location] { updater::remove_leftovers(where); });
  auto made = std::make_shared<Updater>(std::move(settings),
                                        infra::http::http_client_for_binary_download());
  // Partial packages of downloads that a close, a kill or a power cut ended.
  app.blocking_pool().post([made] { made->remove_abandoned_packages(); });
  return made;
}

// Download progress goes to the window that asked, as "updater://download-progress" events
// carrying the offer's id.
updater::ProgressEvent progress_to(Application& app, std::string label, int rid) {
  return [&app, label = std::move(label), rid](const nlohmann::json& event) {
    nlohmann::json payload = event;
    payload["rid"] = rid;
    app.emit_to(label, "updater://download-progress", payload.dump());
  };
}

}  // namespace

// Every operation runs on the blocking pool: the network and the unpacking never hold up the
// window.
Plugin updater() {
  return {"updater", [](Application& app) {
            auto u = make_updater(app);
            auto& router = app.router();
            router.add_plugin("plugin:updater|check", [&app, u](PluginCall, Reply reply) {
              app.blocking_pool().post([u, reply = std::move(reply)]() mutable {
                auto offer = u->check();
                if (!offer) return reply(std::unexpected(offer.error()));
                if (!*offer) return reply(CallResult(nullptr));
                reply(json::Document(u->describe(**offer)));
              });
            });
            router.add_plugin("plugin:updater|download", [&app, u](PluginCall call, Reply reply) {
              auto rid = rid_of(call.args);
              if (!rid) return reply(std::unexpected(rid.error()));
              app.blocking_pool().post(
                  [&app, u, rid = *rid, label = call.label, reply = std::move(reply)]() mutable {
                    reply(done(u->download(rid, progress_to(app, label, rid))));
                  });
            });
            router.add_plugin("plugin:updater|install", [&app, u](PluginCall call, Reply reply) {
              auto rid = rid_of(call.args);
              if (!rid) return reply(std::unexpected(rid.error()));
              app.blocking_pool().post([u, rid = *rid, reply = std::move(reply)]() mutable {
                reply(done(u->install(rid)));
              });
            });
            // Closing the main window ends a download or an install: the page asks first, and
            // closes it again through close_anyway when the user says so.
            auto close_allowed = std::make_shared<std::atomic<bool>>(false);
            app.add_close_guard([&app, u, close_allowed](WebviewWindow& window) {
              if (window.label() != "main" || close_allowed->exchange(false) || !u->working())
                return false;
              app.emit_to("main", "updater://close-requested", "{}");
              return true;
            });
            router.add_plugin("plugin:updater|close_anyway",
                              [&app, close_allowed](PluginCall, Reply reply) {
                                close_allowed->store(true);
                                reply(CallResult(nullptr));
                                if (auto main = app.webview("main")) main->request_close();
                              });
            router.add_plugin("plugin:updater|download_and_install",
                              [&app, u](PluginCall call, Reply reply) {
                                auto rid = rid_of(call.args);
                                if (!rid) return reply(std::unexpected(rid.error()));
                                app.blocking_pool().post([&app, u, rid = *rid, label = call.label,
                                                          reply = std::move(reply)]() mutable {
                                  auto downloaded = u->download(rid, progress_to(app, label, rid));
                                  reply(done(downloaded ? u->install(rid) : downloaded));
                                });
                              });
          }};
}

}  // namespace shell::gtk::plugins
