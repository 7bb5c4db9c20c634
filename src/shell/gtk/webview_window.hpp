#pragma once
// One application window: a GTK window holding a WebKit view of an application page. The
// shell::Window operations may be called from any thread; the rest only on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "shell/app_handle.hpp"
#include "shell/file_drop.hpp"

namespace shell::gtk {

struct WindowOptions {
  std::string label;
  std::string url;  // a page of the application ("quarnel://localhost/…")
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool center = false;
  bool focus = true;
  bool visible = true;
};

class WebviewWindow : public shell::Window, public std::enable_shared_from_this<WebviewWindow> {
 public:
  // `close_requested` decides a user's close: it returns true to keep the window open.
  WebviewWindow(const WindowOptions& options, WebKitWebContext* context, bool automation,
                std::function<bool(WebviewWindow&)> close_requested,
                std::function<void(WebviewWindow&)> destroyed);
  ~WebviewWindow() override;

  std::string label() const override { return label_; }
  void show() override;
  void hide() override;
  void unminimize() override;
  void set_focus() override;
  bool is_visible() const override { return visible_; }
  void set_icon(const Icon& icon) override;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  WebKitUserContentManager* content_manager() const { return content_manager_; }
  const std::string& invoke_key() const { return invoke_key_; }

  void minimize();
  void toggle_maximize();
  void start_dragging();
  void request_close();  // as if the user closed it
  void destroy();
  bool is_maximized() const;
  bool is_minimized() const { return minimized_; }
  bool is_focused() const;
  std::string title() const;
  void set_title(const std::string& title);
  int scale_factor() const;
  // Physical pixels.
  std::pair<int, int> inner_size() const;
  std::pair<int, int> outer_position() const;
  void resize(int width, int height);
  void move(int x, int y);
  void maximize();

  // Starts loading the page of the options; called once the bridge is installed.
  void load();
  // Unloads the page (an empty one replaces it) so its page-hide handlers run and their calls go
  // out; waits for that at most `limit`, serving the main loop meanwhile. False when the limit
  // ran out first.
  bool unload_page(std::chrono::milliseconds limit);
  // While `unload_page` runs, the page being unloaded (the view already names the empty one).
  const std::string& unloading_uri() const { return unloading_uri_; }

  // Runs `script` in the page's main world; the result is ignored.
  void evaluate(const std::string& script);

  // Tells the page about files dragged over, dropped on or leaving the window; `x` and `y` are
  // logical pixels of the window (the page hears physical ones).
  void deliver_file_drag(file_drop::Phase phase, const std::vector<std::string>& paths, double x,
                         double y);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext* context, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint x, gint y,
                                    GtkSelectionData* data, guint info, guint time,
                                    gpointer self);

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);

  std::string label_;
  std::string url_;
  std::string invoke_key_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string unloading_uri_;
  WebKitUserContentManager* content_manager_ = nullptr;
  std::function<bool(WebviewWindow&)> close_requested_;
  std::function<void(WebviewWindow&)> destroyed_;
  std::atomic<bool> visible_{false};
  std::atomic<bool> minimized_{false};
  // The last button press in the page, which a window drag starts from.
  double press_x_ = 0, press_y_ = 0;
  guint32 press_time_ = GDK_CURRENT_TIME;
  // The last position of a file drag from outside, which its drop is reported at.
  double file_drag_x_ = 0, file_drag_y_ = 0;
  bool destroyed_flag_ = false;
};

}  // namespace shell::gtk
