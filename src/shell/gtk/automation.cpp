/*
 * Lets WebDriver sessions drive the program. Enabling it on the web context connects a handler
 * that, for each session started, reports the program's name and version and then connects a
 * second handler for the session's request for a view. The application pointer travels through
 * both signals as their data, so the application must outlive them.
 */
#include "shell/gtk/automation.hpp"

#include <cstdio>
#include <string>

#include "shell/config.hpp"
#include "shell/gtk/application.hpp"

namespace shell::gtk {
namespace {

// A driver's new browsing context is the window "main": the launcher has no other start page.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<Application*>(data);
  auto main = app->webview("main");
  return main ? main->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& id = config::identity();
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(id.package_name).c_str());
  // Parts that the version text lacks stay 0, since sscanf leaves unmatched arguments alone: "2.5"
  // is reported as 2, 5, 0.
  unsigned v[3] = {0, 0, 0};
  std::sscanf(std::string(id.version).c_str(), "%u.%u.%u", &v[0], &v[1], &v[2]);
  webkit_application_info_set_version(info, v[0], v[1], v[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void enable_automation(Application& app, WebKitWebContext* web_context) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace shell::gtk
