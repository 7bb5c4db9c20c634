// A blank WebKitGTK window with the launcher's web context and view settings, and the size of
// its main window: what GTK and WebKit cost before any page of ours runs. bench/soak.sh reads
// the launcher's idle figures against it. It runs until it is ended.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/config.hpp"
#include "shell/gtk/view_settings.hpp"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = shell::gtk::new_web_context();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const auto& size = shell::config::main_window();
  gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
  gtk_window_set_decorated(GTK_WINDOW(window), size.decorations);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  shell::gtk::apply_view_settings(webkit_web_view_get_settings(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(
      view, "<!doctype html><html><body style='background:#050609'></body></html>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
