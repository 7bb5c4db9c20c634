/*
 * Shows a tray icon through an application indicator. Creation writes the icon to a PNG file,
 * makes the indicator from it, wraps both in a shared Indicator and gives it the first menu; it
 * stays hidden until set_visible(true). Later menu and visibility changes may come from any thread
 * and are passed to the main one. A chosen item reports its id through the callback in the spec.
 */
#include "shell/gtk/tray_indicator.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <filesystem>

#include "infra/try.hpp"
#include "platform/folders.hpp"
#include "shell/gtk/error_text.hpp"
#include "shell/gtk/icon_pixbuf.hpp"
#include "shell/gtk/main_thread.hpp"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// Indicators take their picture from a file: the icon goes to a private folder of the user.
std::expected<fs::path, std::string> write_icon_file(const std::string& id, const Icon& icon) {
  auto cache = platform::cache_dir();
  if (!cache) return std::unexpected("tray: no cache folder for the icon");
  const fs::path dir = *cache / "Quarnel" / "tray";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected("tray: cannot create " + dir.string() + ": " + ec.message());
  GdkPixbuf* pixbuf = pixbuf_from_icon(icon);
  if (!pixbuf) return std::unexpected("tray: the icon's pixels do not match its size");
  // The process id keeps two running copies from overwriting each other's picture: id "main" in
  // process 4321 gives quarnel-tray-main-4321.png.
  const fs::path file = dir / ("quarnel-tray-" + id + "-" + std::to_string(::getpid()) + ".png");
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) return std::unexpected("tray: cannot write the icon: " + take_error_text(error));
  return file;
}

// Owns one reference to the indicator and the icon file on disk. It must be held by a shared_ptr,
// because calls from other threads queue a weak_from_this().
class Indicator : public TrayIcon, public std::enable_shared_from_this<Indicator> {
 public:
  Indicator(TrayIconSpec spec, AppIndicator* indicator, fs::path icon_file)
      : spec_(std::move(spec)), indicator_(indicator), icon_file_(std::move(icon_file)) {}
  ~Indicator() override {
    // The indicator goes before the picture it was made from. The error code form of remove keeps
    // a failed deletion from throwing out of the destructor.
    g_object_unref(indicator_);
    std::error_code ec;
    fs::remove(icon_file_, ec);
  }

  std::string id() const override { return spec_.id; }

  std::expected<void, std::string> set_menu(TrayMenu menu) override {
    // A settings save runs off the window's thread; GTK is touched on the main thread only.
    if (!on_main_thread()) {
      // The queued call holds only a weak reference, so it does not keep a dropped tray alive. The
      // caller gets success as soon as the work is queued; the result of the real call on the main
      // thread is not passed back.
      run_on_main([self = weak_from_this(), menu = std::move(menu)]() mutable {
        if (auto tray = self.lock()) (void)tray->set_menu(std::move(menu));
      });
      return {};
    }
    GtkWidget* gtk_menu = gtk_menu_new();
    GtkWidget* first = nullptr;
    for (const auto& item : menu.items) {
      GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
      if (!widget) return std::unexpected("tray: cannot create the menu item " + item.id);
      if (!first) first = widget;
      // Each widget owns its copy of the id, and GLib deletes it together with the widget. The
      // menu argument is gone by the time an item is clicked.
      auto* id = new std::string(item.id);
      g_object_set_data_full(G_OBJECT(widget), "quarnel-item-id", id,
                             [](gpointer p) { delete static_cast<std::string*>(p); });
      g_signal_connect(widget, "activate", G_CALLBACK(on_activate_item), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), widget);
      gtk_widget_show(widget);
    }
    // The indicator takes the new menu's floating reference and lets go of the menu it held
    // before.
    app_indicator_set_menu(indicator_, GTK_MENU(gtk_menu));
    // The target is the first item, whatever its id. on_activate only decides whether a target is
    // set: a middle click activates that item, so it arrives through on_menu_item like an ordinary
    // choice.
    if (first && spec_.on_activate) app_indicator_set_secondary_activate_target(indicator_, first);
    return {};
  }

  std::expected<void, std::string> set_visible(bool visible) override {
    if (!on_main_thread()) {
      run_on_main([self = weak_from_this(), visible] {
        if (auto tray = self.lock()) (void)tray->set_visible(visible);
      });
      return {};
    }
    app_indicator_set_status(indicator_,
                             visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    return {};
  }

 private:
  static void on_activate_item(GtkMenuItem* item, gpointer self) {
    auto* indicator = static_cast<Indicator*>(self);
    const auto* id =
        static_cast<std::string*>(g_object_get_data(G_OBJECT(item), "quarnel-item-id"));
    if (id && indicator->spec_.on_menu_item) indicator->spec_.on_menu_item(*id);
  }

  TrayIconSpec spec_;
  AppIndicator* indicator_;
  fs::path icon_file_;
};

}  // namespace

// Call this on the main thread: the indicator is created and set up directly, without the hop that
// set_menu and set_visible make.
std::expected<std::shared_ptr<TrayIcon>, std::string> create_indicator(TrayIconSpec spec) {
  auto icon_file = TRY(write_icon_file(spec.id, spec.icon));
  AppIndicator* indicator = app_indicator_new(("quarnel-" + spec.id).c_str(), icon_file.c_str(),
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return std::unexpected("tray: cannot create the indicator");
  app_indicator_set_title(indicator, spec.tooltip.c_str());
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
  // Copied before spec is moved into the Indicator, which would leave nothing to build the menu
  // from.
  TrayMenu menu = spec.menu;
  auto tray = std::make_shared<Indicator>(std::move(spec), indicator, icon_file);
  // If the menu fails, the early return drops the only reference, and the destructor releases the
  // indicator and removes the icon file.
  TRY(tray->set_menu(std::move(menu)));
  return tray;
}

}  // namespace shell::gtk
