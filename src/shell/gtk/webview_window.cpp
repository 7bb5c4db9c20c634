/*
 * Wraps one GTK window with one WebKit view and turns their signals into the application's
 * callbacks and page events. The constructor builds and connects everything but loads nothing
 * until load() is called. GTK may destroy the window before this object ends: on_destroy then
 * clears the pointers, and the other methods test them and do nothing or return neutral values.
 * show, hide, unminimize, set_focus and set_icon may be called from any thread; the rest touch GTK
 * directly and belong on the main thread. File drags from outside pass through motion, drop and
 * data-received handlers to the page as script events.
 */
#include "shell/gtk/webview_window.hpp"

#include "shell/gtk/icon_pixbuf.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/view_settings.hpp"
#include "shell/page_scripts.hpp"

namespace shell::gtk {
namespace {

// The page's own background colour. The window and the view are painted in it from their first
// frame: otherwise the theme's grey and WebKit's white show until the page has drawn.
constexpr const char* PAGE_BACKGROUND = "#050609";

// Two layers need the colour: the view's background before a page is drawn, and the window behind
// the view, which takes it from a style rule.
void paint_page_background(GtkWindow* window, WebKitWebView* view) {
  GdkRGBA colour{};
  gdk_rgba_parse(&colour, PAGE_BACKGROUND);
  webkit_web_view_set_background_color(view, &colour);
  GtkCssProvider* css = gtk_css_provider_new();
  gchar* rule = g_strdup_printf("window { background-color: %s; }", PAGE_BACKGROUND);
  gtk_css_provider_load_from_data(css, rule, -1, nullptr);
  g_free(rule);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider.
  g_object_unref(css);
}

// The page draws its own tooltips from `title` attributes. WebKit's are the desktop's boxes,
// which stay where they were when the page changes under a still pointer: WebKit turns them on
// for each titled element, and they are turned off again at once.
void keep_native_tooltips_off(GObject* view, GParamSpec*, gpointer) {
  // Turning the property off raises this same notification again; the test ends the recursion
  // there.
  if (gtk_widget_get_has_tooltip(GTK_WIDGET(view)))
    gtk_widget_set_has_tooltip(GTK_WIDGET(view), FALSE);
}

}  // namespace

// The signal handlers get a raw pointer to this object, so the GTK window must not outlive it; the
// destructor sees to that.
WebviewWindow::WebviewWindow(const WindowOptions& o, WebKitWebContext* context, bool automation,
                             std::function<bool(WebviewWindow&)> close_requested,
                             std::function<void(WebviewWindow&)> destroyed)
    : label_(o.label),
      url_(o.url),
      invoke_key_(page_scripts::new_invoke_key()),
      close_requested_(std::move(close_requested)),
      destroyed_(std::move(destroyed)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, o.title.c_str());
  gtk_window_set_default_size(window_, o.width, o.height);
  gtk_window_set_resizable(window_, o.resizable);
  gtk_window_set_decorated(window_, o.decorations);
  gtk_window_set_accept_focus(window_, TRUE);
  gtk_window_set_focus_on_map(window_, o.focus);
  if (o.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  // One positive minimum is enough to set the hint, and the other side is passed as given: 800 by
  // 0 asks for a minimum width of 800 and no particular height.
  if (o.min_width > 0 || o.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = o.min_width;
    geometry.min_height = o.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }

  content_manager_ = webkit_user_content_manager_new();
  // These properties can be set only while the view is being constructed, hence g_object_new
  // instead of setters afterwards.
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_manager_,
      "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  apply_view_settings(webkit_web_view_get_settings(view_));
  paint_page_background(window_, view_);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "notify::has-tooltip", G_CALLBACK(keep_native_tooltips_off), nullptr);
  g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  gtk_widget_show(GTK_WIDGET(view_));
  // The window is shown directly because show() needs shared_from_this(), which does not work
  // until a shared_ptr owns the object.
  if (o.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    visible_ = true;
  }
}

WebviewWindow::~WebviewWindow() {
  // Set before the widget is destroyed, so that on_destroy, which runs inside that call, clears
  // the pointers but does not hand a half-destroyed object to the destroyed_ callback.
  destroyed_flag_ = true;
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  // This is the constructor's own reference; the view held a separate one.
  if (content_manager_) g_object_unref(content_manager_);
}

void WebviewWindow::load() {
  if (view_) webkit_web_view_load_uri(view_, url_.c_str());
}

// Replaces the page with about:blank and runs the main loop until that load finishes or the limit
// passes. Returns true when the page is gone or there was no view, and false on a timeout. Other
// events are handled meanwhile, so callbacks can run, and the window can even be destroyed, before
// this returns.
bool WebviewWindow::unload_page(std::chrono::milliseconds limit) {
  if (!view_) return true;
  bool unloaded = false;
  auto on_load = +[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
  };
  // The handler writes to a local variable, so it must be disconnected before the function
  // returns.
  const gulong handler = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load), &unloaded);
  // Wakes the loop below while nothing else happens.
  const guint tick = g_timeout_add(
      20, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const char* current = webkit_web_view_get_uri(view_);
  // Taken before the new load starts, since the view's address changes with it. The field holds
  // the address of the page being left for the length of the loop and is empty otherwise.
  unloading_uri_ = current ? current : "";
  // This navigation depends on on_decide_policy letting about:blank through.
  webkit_web_view_load_uri(view_, "about:blank");
  const auto until = std::chrono::steady_clock::now() + limit;
  // Each iteration blocks until something happens, so the 20 ms tick is what gets the deadline
  // checked: with a limit of 100 ms and no other events, the loop ends after about five or six
  // ticks.
  while (!unloaded && std::chrono::steady_clock::now() < until)
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  unloading_uri_.clear();
  // Tested again because the window may have been destroyed inside the loop, which clears view_
  // and takes the handler with it.
  if (view_) g_signal_handler_disconnect(view_, handler);
  return unloaded;
}

// TRUE stops the close and keeps the window; FALSE lets GTK destroy it, which leads to on_destroy.
// Without a callback the window closes.
gboolean WebviewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<WebviewWindow*>(self);
  const bool keep = w->close_requested_ && w->close_requested_(*w);
  return keep ? TRUE : FALSE;
}

// Runs for every way the window can end: a user's close, destroy() or the destructor. The view is
// a child of the window and goes with it, so both pointers are cleared together.
void WebviewWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<WebviewWindow*>(self);
  w->window_ = nullptr;
  w->view_ = nullptr;
  w->visible_ = false;
  if (w->destroyed_flag_) return;
  w->destroyed_flag_ = true;
  // Called last, when the window already answers as gone; the flag makes sure it is called at most
  // once.
  if (w->destroyed_) w->destroyed_(*w);
}

gboolean WebviewWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* w = static_cast<WebviewWindow*>(self);
  w->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  // FALSE lets GTK's own handling of the state change go on.
  return FALSE;
}

gboolean WebviewWindow::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<WebviewWindow*>(self);
  // Remembers the latest left press for start_dragging, which runs when the event itself is no
  // longer at hand. The positions are relative to the screen, as a window move needs. Double-click
  // events have another type and are skipped, and FALSE still passes the press on to WebKit.
  if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
    w->press_x_ = event->x_root;
    w->press_y_ = event->y_root;
    w->press_time_ = event->time;
  }
  return FALSE;
}

namespace {

// A drag of files from another program: the page handles it, WebKit never sees it (it would
// open the file). Drags that start inside the page stay WebKit's.
bool is_outside_file_drag(GdkDragContext* context) {
  // A source widget exists only when the drag began in this same program.
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    // gdk_atom_name returns a new string, so the comparison is done before it is freed.
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
    const bool uris = name && std::string_view(name) == "text/uri-list";
    g_free(name);
    if (uris) return true;
  }
  return false;
}

}  // namespace

// Sends one drag step to the page as an event. GTK's coordinates are multiplied by the scale
// factor to give device pixels: at scale 2, a drag at 100, 40 is reported as 200, 80. If the
// script cannot be built, the step is dropped.
void WebviewWindow::deliver_file_drag(file_drop::Phase phase, const std::vector<std::string>& paths,
                                      double x, double y) {
  const int scale = scale_factor();
  auto script = page_scripts::event_script(
      file_drop::EVENT, file_drop::payload(phase, paths, int(x * scale), int(y * scale)));
  if (script) evaluate(*script);
}

gboolean WebviewWindow::on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y,
                                       guint time, gpointer self) {
  if (!is_outside_file_drag(context)) return FALSE;
  auto* w = static_cast<WebviewWindow*>(self);
  // Kept because drag-leave brings no position of its own.
  w->file_drag_x_ = x;
  w->file_drag_y_ = y;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // No paths yet: the file list is requested only on the drop. TRUE, together with the status
  // above, tells the source that it may drop here.
  w->deliver_file_drag(file_drop::Phase::over, {}, x, y);
  return TRUE;
}

// GTK also emits drag-leave just before drag-drop, so the page gets a leave event ahead of a
// successful drop as well, not only when the pointer moves away.
void WebviewWindow::on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer self) {
  if (!is_outside_file_drag(context)) return;
  auto* w = static_cast<WebviewWindow*>(self);
  w->deliver_file_drag(file_drop::Phase::leave, {}, w->file_drag_x_, w->file_drag_y_);
}

gboolean WebviewWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                     guint time, gpointer self) {
  if (!is_outside_file_drag(context)) return FALSE;
  auto* w = static_cast<WebviewWindow*>(self);
  w->file_drag_x_ = x;
  w->file_drag_y_ = y;
  // Only asks for the list; it arrives later in on_drag_data_received, which must then finish the
  // drag. Returning TRUE takes on that duty.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void WebviewWindow::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x,
                                          gint y, GtkSelectionData* data, guint, guint time,
                                          gpointer self) {
  if (!is_outside_file_drag(context)) return;
  // Keeps the data from WebKit's own handler, which would otherwise run after this one and act on
  // the files too.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto* w = static_cast<WebviewWindow*>(self);
  const guchar* bytes = gtk_selection_data_get_data(data);
  const gint length = gtk_selection_data_get_length(data);
  std::vector<std::string> paths;
  // A failed transfer can report a negative length, which would turn into a huge size in the cast.
  // It is treated as an empty list instead.
  if (bytes && length > 0)
    paths = file_drop::paths_of_uri_list(
        std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(length)));
  w->deliver_file_drag(file_drop::Phase::drop, paths, x, y);
  // The page is told of the drop even when no path was found, but the source then hears that it
  // failed. The FALSE says that the source must not delete its files, since this is a copy.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
}

// Only the application's own pages are shown: links and drops elsewhere do not navigate.
gboolean WebviewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decisions, such as those on responses, keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && page_scripts::is_app_page_uri(uri)) return FALSE;
  // Needed by unload_page, which leaves the page this way. A request without an address is refused
  // with the rest below.
  if (uri && std::string_view(uri) == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null means that no view is made for a page that tries to open a window.
GtkWidget* WebviewWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

void WebviewWindow::show() {
  // The captured shared_ptr keeps this object alive until the queued work runs, but the GTK window
  // may be destroyed in between, so it is tested inside. The next four methods follow the same
  // pattern.
  run_on_main([self = shared_from_this()] {
    if (!self->window_) return;
    gtk_widget_show(GTK_WIDGET(self->window_));
    self->visible_ = true;
  });
}

void WebviewWindow::hide() {
  run_on_main([self = shared_from_this()] {
    if (!self->window_) return;
    gtk_widget_hide(GTK_WIDGET(self->window_));
    self->visible_ = false;
  });
}

void WebviewWindow::unminimize() {
  run_on_main([self = shared_from_this()] {
    if (self->window_) gtk_window_deiconify(self->window_);
  });
}

void WebviewWindow::set_focus() {
  run_on_main([self = shared_from_this()] {
    if (self->window_) gtk_window_present(self->window_);
  });
}

void WebviewWindow::set_icon(const Icon& icon) {
  // The work may run after the caller's icon is gone, so it gets its own copy.
  auto copy = std::make_shared<Icon>(icon);
  run_on_main([self = shared_from_this(), copy] {
    if (!self->window_) return;
    GdkPixbuf* pixbuf = pixbuf_from_icon(*copy);
    // Pixels that do not match the stated size give no picture, and the window keeps the icon it
    // had.
    if (!pixbuf) return;
    gtk_window_set_icon(self->window_, pixbuf);
    g_object_unref(pixbuf);
  });
}

void WebviewWindow::minimize() {
  if (window_) gtk_window_iconify(window_);
}

void WebviewWindow::toggle_maximize() {
  if (!window_) return;
  if (gtk_window_is_maximized(window_))
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

void WebviewWindow::maximize() {
  if (window_) gtk_window_maximize(window_);
}

// Hands the move to the window manager, which needs the button, position and time of the press
// that started it; on_button recorded them. 1 is the left button, the only one recorded.
void WebviewWindow::start_dragging() {
  if (!window_) return;
  gtk_window_begin_move_drag(window_, 1, int(press_x_), int(press_y_), press_time_);
}

// Goes the same way as a click on the close button: on_delete runs and close_requested_ may
// refuse.
void WebviewWindow::request_close() {
  if (window_) gtk_window_close(window_);
}

// Ends the window without asking: no delete-event is sent, so close_requested_ has no say, but
// destroyed_ is still called.
void WebviewWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

bool WebviewWindow::is_maximized() const { return window_ && gtk_window_is_maximized(window_); }

bool WebviewWindow::is_focused() const { return window_ && gtk_window_is_active(window_); }

std::string WebviewWindow::title() const {
  const char* t = window_ ? gtk_window_get_title(window_) : nullptr;
  return t ? t : "";
}

void WebviewWindow::set_title(const std::string& title) {
  if (window_) gtk_window_set_title(window_, title.c_str());
}

int WebviewWindow::scale_factor() const {
  // The fallback of 1 leaves sizes and positions unchanged when they are multiplied after the
  // window is gone.
  return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1;
}

// Gives device pixels, unlike resize, which takes GTK's units: a window of 800 by 600 at scale 2
// returns 1600 by 1200. Don't pass the result back to resize.
std::pair<int, int> WebviewWindow::inner_size() const {
  int w = 0, h = 0;
  if (window_) gtk_window_get_size(window_, &w, &h);
  const int scale = scale_factor();
  return {w * scale, h * scale};
}

// Not scaled, so the result can go straight into move.
std::pair<int, int> WebviewWindow::outer_position() const {
  int x = 0, y = 0;
  if (window_) gtk_window_get_position(window_, &x, &y);
  return {x, y};
}

void WebviewWindow::resize(int width, int height) {
  // GTK accepts only positive sizes, so others are ignored here.
  if (window_ && width > 0 && height > 0) gtk_window_resize(window_, width, height);
}

void WebviewWindow::move(int x, int y) {
  if (window_) gtk_window_move(window_, x, y);
}

// Runs without waiting, and with no callback given, neither the script's result nor an error in it
// is reported. The explicit length makes WebKit take the whole string instead of looking for its
// end.
void WebviewWindow::evaluate(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
