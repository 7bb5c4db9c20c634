/*
 * Builds the tray icon from the saved settings and keeps its language and visibility in step with
 * them afterwards. Menu clicks come back as item ids, and activating the icon brings the window
 * back directly. After creation the tray is found again by its id, so no handle is kept here.
 */
#include "lifecycle/tray.hpp"

#include <cstdio>

#include "infra/try.hpp"
#include "services/game/settings/store.hpp"

namespace lifecycle::tray {

shell::TrayMenu build_tray_menu(std::string_view language) {
  struct Texts {
    const char* show;
    const char* quit;
  };
  // Russian is the starting value and a match below replaces it, so "en-US", which equals none of
  // the codes, stays Russian.
  Texts texts{"Показать", "Выход"};
  if (language == "en") texts = {"Show", "Quit"};
  if (language == "de") texts = {"Anzeigen", "Beenden"};
  if (language == "es") texts = {"Mostrar", "Salir"};
  // These ids are what on_tray_menu_item compares against; a change here needs the same change
  // there.
  return shell::TrayMenu{{{"show", texts.show}, {"quit", texts.quit}}};
}

void show_main_window(shell::AppHandle& app) {
  auto main = app.window("main");
  if (!main) return;
  main->show();
  main->unminimize();
  // Focus comes last, because a hidden or minimised window cannot usefully take it.
  main->set_focus();
}

void on_tray_menu_item(shell::AppHandle& app, std::string_view item_id) {
  if (item_id == "show") {
    show_main_window(app);
  } else if (item_id == "quit") {
    // Discord presence is shut down by the exit path, which every way of quitting takes.
    app.exit(0);
  }
}

std::expected<void, std::string> setup_tray(shell::AppHandle& app) {
  const auto settings = services::game::settings::load_settings_from_disk();
  shell::TrayMenu menu = build_tray_menu(settings.interface_language);
  const shell::Icon* icon = app.default_window_icon();
  if (!icon) {
    std::fputs("[Quarnel] tray: default window icon missing\n", stderr);
    return {};
  }
  // The handlers keep a reference to the application, which must therefore outlive the tray.
  shell::TrayIconSpec spec{
      .id = std::string(TRAY_ID),
      .icon = *icon,
      .tooltip = std::string(TOOLTIP),
      .menu = std::move(menu),
      .on_menu_item = [&app](const std::string& id) { on_tray_menu_item(app, id); },
      .on_activate = [&app] { show_main_window(app); },
  };
  // A failed creation returns its error to the caller from here; a failure to set the visibility
  // on the next line does not.
  auto tray = TRY(app.create_tray(std::move(spec)));
  infra::ignore_failure(tray->set_visible(settings.minimize_to_tray_on_close));
  return {};
}

void sync_tray_from_settings(shell::AppHandle& app, bool visible, const std::string& language) {
  auto tray = app.tray_by_id(TRAY_ID);
  if (!tray) return;
  infra::ignore_failure(tray->set_menu(build_tray_menu(language)));
  infra::ignore_failure(tray->set_visible(visible));
  // Without the icon a hidden window would have no way back. This runs on each call with `visible`
  // false, even if the tray was hidden already.
  if (!visible) show_main_window(app);
}

}  // namespace lifecycle::tray
