#include "shell/gtk/view_settings.hpp"

#include "env/overlay.hpp"

namespace shell::gtk {

void apply_view_settings(WebKitSettings* settings) {
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Accelerated compositing keeps GL surfaces and layer backings for the whole page; painted
  // without it, the idle launcher's web process needs about half the memory, and WebGL (the
  // skin viewer) still draws into the page.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The page never navigates back: a kept copy of a left page would only hold memory.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Tests see the page as a machine without WebGL shows it.
  if (env::get("QUARNEL_TEST_DISABLE_WEBGL") == "1")
    webkit_settings_set_enable_webgl(settings, FALSE);
}

}  // namespace shell::gtk
