/*
 * Hands closures to the GLib main loop as one-shot sources on the default context. Until the main
 * thread's id is recorded no running thread matches it, so work is queued.
 */
#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <thread>

namespace shell::gtk {
namespace {

std::thread::id main_id;

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_id; }

void post_to_main(std::function<void()> fn) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // The source owns this heap copy of the closure; GLib calls destroy when the source goes.
  g_source_set_callback(source, run_once, new std::function<void()>(std::move(fn)), destroy);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void run_on_main(std::function<void()> fn) {
  if (on_main_thread()) {
    fn();
    return;
  }
  post_to_main(std::move(fn));
}

}  // namespace shell::gtk
