#pragma once
// A full collection of a page's script heap, run by the web-process extension on request.
#include <webkit2/webkit2.h>

#include "shell/invoke_router.hpp"

namespace shell::gtk {

// Asks the web process of `view` to collect its script heap at once; `reply` gets null once it
// has, or the failure (an extension that is not loaded answers that the message went unhandled).
void collect_page_garbage(WebKitWebView* view, Reply reply);

}  // namespace shell::gtk
