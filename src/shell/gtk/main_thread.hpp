#pragma once
// GTK and WebKit are touched only on the main thread; work from other threads is queued there.
#include <functional>

namespace shell::gtk {

// Marks the calling thread as the main thread; called once before the loop is built.
void mark_main_thread();
bool on_main_thread();

// Runs `fn` now when called on the main thread, else queues it for the main loop.
void run_on_main(std::function<void()> fn);

// Always queues `fn`, also from the main thread (for work that must not run re-entrantly).
void post_to_main(std::function<void()> fn);

}  // namespace shell::gtk
