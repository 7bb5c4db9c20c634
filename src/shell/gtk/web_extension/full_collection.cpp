// Loaded by WebKit into the page's web process. On the shell's request it runs a full collection
// of the script heap at once. Left to itself the heap can go minutes without one after browsing:
// each removed element stays alive behind a small script wrapper until a full collection, so the
// wrappers weigh too little to bring one on while the elements behind them hold tens of megabytes.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "shell/gtk/web_extension/collect_message.hpp"

namespace {

using Collect = void (*)(JSContextRef);

// JavaScriptCore's synchronous collection is exported but not in its installed headers; where a
// build lacks it, the public call that asks for a collection soon stands in.
Collect full_collection() {
  static const Collect collect = [] {
    void* found = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
    return found ? reinterpret_cast<Collect>(found) : &JSGarbageCollect;
  }();
  return collect;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message),
                  shell::gtk::web_extension::COLLECT_GARBAGE) != 0)
    return FALSE;
  // The page is one document: its main frame's context reaches the process's one script heap.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) full_collection()(context);
  webkit_user_message_send_reply(message, webkit_user_message_new(
                                              shell::gtk::web_extension::COLLECT_GARBAGE, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
