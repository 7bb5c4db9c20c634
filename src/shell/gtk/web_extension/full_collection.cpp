// Loaded by WebKit into the page's web process. On the shell's request (the page left idle after
// use) it lets go of what the use left at once: a full collection of the script heap, then
// WebKit's own release of what nothing shows any more (pictures and sheets no longer used, font
// and style caches, freed memory returned to the system). Each removed element stays alive behind
// a small script wrapper until a full collection, and its picture's pixels until a release, which
// left to itself the process runs only when its periodic measurement finds it past a threshold.
// The release is the mild one: the critical one also drops the shown pictures' pixels and all
// compiled code, which the idle screen then decoded and compiled again (0.3 to 0.6 % of a core
// over each screen's first 15 s).
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "shell/gtk/web_extension/collect_message.hpp"

namespace {

using Collect = void (*)(JSContextRef);
using Singleton = void* (*)();
// A member function taking WTF::Critical and WTF::Synchronous, both enums of bool.
using Release = void (*)(void* handler, bool critical, bool synchronous);

// JavaScriptCore exports these without installing their headers; where a build lacks one, the
// next best stands in: a full collection alone, or the public call that asks for one soon.
struct Releaser {
  Singleton handler = nullptr;
  Release release = nullptr;
  Collect collect = &JSGarbageCollect;
};

const Releaser& releaser() {
  static const Releaser found = [] {
    Releaser r;
    r.handler = reinterpret_cast<Singleton>(
        dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler9singletonEv"));
    r.release = reinterpret_cast<Release>(
        dlsym(RTLD_DEFAULT,
              "_ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE"));
    if (void* full = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"))
      r.collect = reinterpret_cast<Collect>(full);
    return r;
  }();
  return found;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message),
                  shell::gtk::web_extension::COLLECT_GARBAGE) != 0)
    return FALSE;
  const Releaser& r = releaser();
  // Collected first, so that the elements' pictures are unused by the time of the release.
  // The page is one document: its main frame's context reaches the process's one script heap.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) r.collect(context);
  // Not critical, synchronous: done before the answer, as the page expects.
  if (r.handler && r.release) r.release(r.handler(), false, true);
  webkit_user_message_send_reply(
      message, webkit_user_message_new(shell::gtk::web_extension::COLLECT_GARBAGE, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
