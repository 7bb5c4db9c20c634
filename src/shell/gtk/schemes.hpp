#pragma once
// The two URI schemes of the webview: "quarnel" serves the embedded page, "asset" serves local
// files inside the asset scope.
#include <webkit2/webkit2.h>

#include "shell/context.hpp"

namespace shell::gtk {

inline constexpr const char* PAGE_SCHEME = "quarnel";
inline constexpr const char* ASSET_SCHEME = "asset";

// `context` must outlive the web context.
void register_schemes(WebKitWebContext* web_context, const ApplicationContext& context);

}  // namespace shell::gtk
