#pragma once
// Routes one call from a page: check the window's invoke key, then either the framework's own
// operation (after the window's permissions) or the launcher's command. Every call gets exactly
// one answer, in the form the page's bridge reads: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace shell {

using CallResult = std::expected<json::Document, std::string>;
// Answers one call; may be called from any thread, at most once.
using Reply = std::move_only_function<void(CallResult)>;

struct PluginCall {
  std::string label;  // the calling window
  std::string command;
  nlohmann::json args;
};

using PluginHandler = std::function<void(PluginCall call, Reply reply)>;

// Runs a launcher command; false when there is no command of that name (the reply is then
// unused and the router answers "not found").
using AppCommandHandler = std::function<bool(std::string name, nlohmann::json args, Reply reply)>;

struct InvokeRequest {
  std::string key;
  std::string cmd;
  nlohmann::json args;
  // The page's name for the call, under which its answer goes back; empty when none was given.
  std::string id;
};

// A call id is at most this long, of letters, digits, "-" and "_".
inline constexpr std::size_t MAX_CALL_ID_BYTES = 64;

// The page's message text: {"id":"…","key":"…","cmd":"…","args":{…}}.
std::expected<InvokeRequest, std::string> parse_invoke_message(std::string_view message);

// The reply text for the page.
std::string encode_reply(const CallResult& result);

class InvokeRouter {
 public:
  void set_app_commands(AppCommandHandler handler) { app_commands_ = std::move(handler); }
  void add_plugin(std::string command, PluginHandler handler);

  // Routes the message of the window `label`, whose invoke key is `expected_key`.
  void route(std::string_view label, std::string_view expected_key, std::string_view message,
             Reply reply) const;
  // The same for a message already read.
  void route(std::string_view label, std::string_view expected_key, InvokeRequest request,
             Reply reply) const;

 private:
  AppCommandHandler app_commands_;
  std::map<std::string, PluginHandler, std::less<>> plugins_;
};

}  // namespace shell
