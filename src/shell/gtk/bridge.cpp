#include "shell/gtk/bridge.hpp"

#include <utility>

#include "shell/gtk/application.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/page_scripts.hpp"

namespace shell::gtk {
namespace {

constexpr const char* HANDLER_NAME = "quarnel";

struct BridgeData {
  Application* app;
  std::weak_ptr<WebviewWindow> window;
};

// Answers are made in one script context of our own that lives as long as the program. Holding
// on to the context a message came in until a slow call's answer kept it past WebKit's own use of
// it, and a later switch of accounts then crashed the program in WebKit's script engine.
JSCContext* reply_context() {
  static JSCContext* context = jsc_context_new();
  return context;
}

// One page call waiting for its answer. The answer is handed to WebKit on the main thread; a
// call that is dropped unanswered still gets an error, so the page's promise never hangs.
class PendingReply {
 public:
  explicit PendingReply(WebKitScriptMessageReply* reply)
      : reply_(webkit_script_message_reply_ref(reply)) {}
  ~PendingReply() {
    if (reply_) answer(encode_reply(std::unexpected(std::string("the call was dropped"))));
  }
  void answer(std::string text) {
    auto* reply = std::exchange(reply_, nullptr);
    if (!reply) return;
    run_on_main([reply, text = std::move(text)] {
      JSCValue* value = jsc_value_new_string(reply_context(), text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<BridgeData*>(data);
  auto window = bridge->window.lock();
  const char* uri = window && window->view() ? webkit_web_view_get_uri(window->view()) : nullptr;
  // The page that is going still speaks (its page-hide calls) while the view names the next one.
  if (uri && std::string_view(uri) == "about:blank" && !window->unloading_uri().empty())
    uri = window->unloading_uri().c_str();
  if (!uri || !page_scripts::is_app_page_uri(uri)) {
    webkit_script_message_reply_return_error_message(reply,
                                                     "the bridge is not available to this page");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "invalid invoke message: not a text");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  const std::string message = text ? text : "";
  g_free(text);
  auto pending = std::make_shared<PendingReply>(reply);
  bridge->app->router().route(
      window->label(), window->invoke_key(), message,
      [pending](CallResult result) { pending->answer(encode_reply(result)); });
  return TRUE;
}

}  // namespace

void install_bridge(Application& app, const std::shared_ptr<WebviewWindow>& window) {
  WebKitUserContentManager* manager = window->content_manager();
  const std::string script =
      page_scripts::init_script(window->label(), window->invoke_key(), app.automation());
  const std::string origin_pattern = std::string(page_scripts::APP_ORIGIN) + "/*";
  const char* allow[] = {origin_pattern.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, HANDLER_NAME,
                                                                         nullptr);
  auto* data = new BridgeData{&app, window};
  g_signal_connect_data(
      manager, "script-message-with-reply-received::quarnel", G_CALLBACK(on_message), data,
      [](gpointer d, GClosure*) { delete static_cast<BridgeData*>(d); }, GConnectFlags(0));
}

}  // namespace shell::gtk
