#pragma once
// WebDriver automation of the windows, allowed only when the program was started for it.
#include <webkit2/webkit2.h>

namespace shell::gtk {

class Application;

inline constexpr const char* AUTOMATION_OPTION = "--automation";

void enable_automation(Application& app, WebKitWebContext* web_context);

}  // namespace shell::gtk
