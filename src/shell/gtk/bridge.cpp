#include "shell/gtk/bridge.hpp"

#include <atomic>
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

// One page call waiting for its answer, which goes to the page as a script on the main thread
// (see page_scripts::answer_script); a call that is dropped unanswered still gets an error, so
// the page's promise never hangs.
class PendingAnswer {
 public:
  PendingAnswer(std::weak_ptr<WebviewWindow> window, std::string call_id)
      : window_(std::move(window)), call_id_(std::move(call_id)) {}
  ~PendingAnswer() { answer(encode_reply(std::unexpected(std::string("the call was dropped")))); }
  void answer(const std::string& reply_text) {
    if (answered_.exchange(true)) return;
    run_on_main([window = window_, script = page_scripts::answer_script(call_id_, reply_text)] {
      if (auto w = window.lock()) w->evaluate(script);
    });
  }

 private:
  std::weak_ptr<WebviewWindow> window_;
  std::string call_id_;
  std::atomic<bool> answered_ = false;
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
  auto request = parse_invoke_message(text ? text : "");
  g_free(text);
  if (!request || request->id.empty()) {
    webkit_script_message_reply_return_error_message(
        reply, request ? "invalid invoke message: no call id" : request.error().c_str());
    return TRUE;
  }
  // WebKit answers the message itself (with undefined) once this handler returns; the call's
  // own answer follows as a script.
  auto pending = std::make_shared<PendingAnswer>(window, request->id);
  bridge->app->router().route(
      window->label(), window->invoke_key(), std::move(*request),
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
