#pragma once
// The WebKit settings every window of the launcher uses: what the page may do, and how much
// memory the web processes keep while the launcher sits idle.
#include <webkit2/webkit2.h>

namespace shell::gtk {

void apply_view_settings(WebKitSettings* settings);

// A web context with the launcher's memory limits and cache model, and nothing of its own yet
// (no schemes, no extensions); the caller owns the reference.
WebKitWebContext* new_web_context();

}  // namespace shell::gtk
