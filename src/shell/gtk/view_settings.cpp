#include "shell/gtk/view_settings.hpp"

#include "env/overlay.hpp"

namespace shell::gtk {
namespace {

// The page asks its web process to let go of what a use left once the user leaves it idle
// (web_extension/full_collection.cpp); WebKit's own release, on a measurement every 30 s against
// these thresholds, is the backstop for a page that grows past them meanwhile. WebKit measures
// against the machine's memory by default (up to 3 GiB) and so never released what a browsing
// session decoded. Past 80 MiB it runs its mild release (what nothing shows any more), past
// 156 MiB the critical one, which also drops the shown pictures' pixels and all compiled code.
// It releases again at every measurement for as long as the page stays past a threshold, and
// the idle page after long use holds 100 to 150 MiB: with the critical release at 80 MiB it
// decoded its pictures and compiled its scripts anew every 30 s.
constexpr unsigned WEB_MEMORY_LIMIT_MIB = 240;
constexpr double RELEASE_CACHES_FRACTION = 0.33;
constexpr double COLLECT_FRACTION = 0.65;

}  // namespace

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

WebKitWebContext* new_web_context() {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, WEB_MEMORY_LIMIT_MIB);
  // The strict one first: WebKit refuses a conservative fraction that is not below it.
  webkit_memory_pressure_settings_set_strict_threshold(pressure, COLLECT_FRACTION);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, RELEASE_CACHES_FRACTION);
  auto* context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  // The page is one application, not a browser of many sites: the browser model keeps decoded
  // pictures and resources of pages long left (the content browser's icons) for good, where this
  // model lets them go.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  return context;
}

}  // namespace shell::gtk
