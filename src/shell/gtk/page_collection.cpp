/*
 * Sends a request to a view's web process and turns the asynchronous answer into the caller's
 * reply, which waits on the heap in between.
 */
#include "shell/gtk/page_collection.hpp"

#include <memory>

#include "shell/gtk/web_extension/collect_message.hpp"

namespace shell::gtk {
namespace {

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes back the reply allocated with the request, so both ways out free it.
  std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
  GError* error = nullptr;
  WebKitUserMessage* answer =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A null answer is the failure case; otherwise only the arrival counts, not the content.
  if (!answer) {
    std::string message = error ? error->message : "no answer";
    g_clear_error(&error);
    return (*reply)(std::unexpected("collect the page's garbage: " + message));
  }
  g_object_unref(answer);
  (*reply)(json::Document(nullptr));
}

}  // namespace

void collect_page_garbage(WebKitWebView* view, Reply reply) {
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(web_extension::COLLECT_GARBAGE, nullptr), nullptr, on_answer,
      new Reply(std::move(reply)));
}

}  // namespace shell::gtk
