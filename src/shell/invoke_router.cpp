/*
 * Reads a page's message into a request, checks it and hands it to one handler, then encodes the
 * result for the page. The text form of `route` parses and passes on to the other, which compares
 * the invoke key before it looks at the command. A plugin command must then pass the window's
 * permissions and be registered; any other name goes to the launcher's handler. From there on all
 * answers go through one shared `ReplyOnce`, so the handler and the router's own error paths
 * cannot both reach the page.
 */
#include "shell/invoke_router.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "shell/page_scripts.hpp"
#include "shell/permissions.hpp"

namespace shell {
namespace {

// A reply that answers once even when it is handed to a command that may drop it.
class ReplyOnce {
 public:
  explicit ReplyOnce(Reply reply) : reply_(std::move(reply)) {}
  void send(CallResult result) {
    Reply reply;
    {
      // The reply is taken out under the lock but called after it is released, so a reply that
      // leads back into `send` does not deadlock. Of two threads answering together, the first
      // wins and the other's result is dropped.
      std::lock_guard guard(mutex_);
      if (!reply_) return;
      reply = std::move(reply_);
      // A moved-from function is left in an unspecified state, so it is emptied explicitly for the
      // check above to work.
      reply_ = nullptr;
    }
    reply(std::move(result));
  }

 private:
  std::mutex mutex_;
  Reply reply_;
};

// Characters are taken as unsigned char because `std::isalnum` is undefined for negative values,
// which bytes of non-ASCII text could give.
bool is_call_id(std::string_view id) {
  return !id.empty() && id.size() <= MAX_CALL_ID_BYTES &&
         std::all_of(id.begin(), id.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

std::string not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace

std::expected<InvokeRequest, std::string> parse_invoke_message(std::string_view message) {
  // With exceptions off, bad JSON comes back as a discarded value; this runs outside the `try` of
  // `route`.
  auto doc = nlohmann::json::parse(message, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return std::unexpected("invalid invoke message: not a JSON object");
  const auto key = doc.find("key");
  const auto cmd = doc.find("cmd");
  if (key == doc.end() || !key->is_string())
    return std::unexpected("invalid invoke message: no invoke key");
  if (cmd == doc.end() || !cmd->is_string())
    return std::unexpected("invalid invoke message: no command name");
  InvokeRequest request{key->get<std::string>(), cmd->get<std::string>(), nlohmann::json::object(),
                        ""};
  // An absent id is fine and stays empty, but one that is present must be valid: null, "" or 65
  // characters are refused.
  if (auto id = doc.find("id"); id != doc.end()) {
    if (!id->is_string() || !is_call_id(id->get_ref<const std::string&>()))
      return std::unexpected("invalid invoke message: the call id must be 1 to " +
                             std::to_string(MAX_CALL_ID_BYTES) + " letters, digits, '-' or '_'");
    request.id = id->get<std::string>();
  }
  // Missing and null arguments both leave the empty object set above, so a handler gets an object
  // either way.
  if (auto args = doc.find("args"); args != doc.end() && !args->is_null()) {
    if (!args->is_object())
      return std::unexpected("invalid invoke message: arguments are not an object");
    request.args = std::move(*args);
  }
  return request;
}

std::string encode_reply(const CallResult& result) {
  json::Document reply = json::Document::object();
  if (result) {
    reply["ok"] = true;
    reply["value"] = *result;
  } else {
    reply["ok"] = false;
    reply["error"] = result.error();
  }
  // Invalid UTF-8 in a result or error is replaced by U+FFFD; the default handling would throw and
  // leave the call without its answer.
  return reply.dump(-1, ' ', false, json::Document::error_handler_t::replace);
}

void InvokeRouter::add_plugin(std::string command, PluginHandler handler) {
  // A second handler for the same command replaces the first. The map has no lock, so registration
  // must be finished before other threads route calls.
  plugins_[std::move(command)] = std::move(handler);
}

void InvokeRouter::route(std::string_view label, std::string_view expected_key,
                         std::string_view message, Reply reply) const {
  auto request = parse_invoke_message(message);
  if (!request) return reply(std::unexpected(request.error()));
  route(label, expected_key, std::move(*request), std::move(reply));
}

void InvokeRouter::route(std::string_view label, std::string_view expected_key,
                         InvokeRequest request, Reply reply) const {
  if (!page_scripts::keys_equal(request.key, expected_key))
    return reply(std::unexpected("invalid invoke key"));

  // Handlers are `std::function` and may copy the answer, while a `Reply` can only be moved; the
  // copies therefore share one `ReplyOnce`.
  auto once = std::make_shared<ReplyOnce>(std::move(reply));
  auto answer = [once](CallResult result) { once->send(std::move(result)); };
  try {
    if (permissions::is_plugin_command(request.cmd)) {
      // Permission comes before the lookup, so a window without it gets the same refusal whether
      // or not the command is registered.
      if (!permissions::allowed(label, request.cmd))
        return once->send(std::unexpected(permissions::not_allowed_message(request.cmd)));
      const auto plugin = plugins_.find(request.cmd);
      if (plugin == plugins_.end()) return once->send(std::unexpected(not_found(request.cmd)));
      // The command is copied, not moved, because the `catch` below still names it. That `catch`
      // covers only what is thrown before the handler returns, not work it passes to another
      // thread.
      return plugin->second(PluginCall{std::string(label), request.cmd, std::move(request.args)},
                            answer);
    }
    // With no launcher handler set, `handled` is false and the call ends as "not found".
    const bool handled =
        app_commands_ && app_commands_(request.cmd, std::move(request.args), answer);
    if (!handled) once->send(std::unexpected(not_found(request.cmd)));
  } catch (const std::exception& e) {
    // A fault in an operation still owes the page its one answer.
    once->send(std::unexpected(request.cmd + " failed: " + e.what()));
  }
}

}  // namespace shell
