#pragma once
// The tray icon as the launcher sees it: a menu of plain items and a visibility switch. The
// backend owns the real icon; the launcher builds menus and reacts to their items.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "shell/icon.hpp"

namespace shell {

struct MenuItem {
  std::string id;
  std::string text;
  bool operator==(const MenuItem&) const = default;
};

struct TrayMenu {
  std::vector<MenuItem> items;
  bool operator==(const TrayMenu&) const = default;
};

struct TrayIconSpec {
  std::string id;
  Icon icon;
  std::string tooltip;
  TrayMenu menu;
  // A chosen menu item, by id; runs on the main thread.
  std::function<void(const std::string& item_id)> on_menu_item;
  // The primary activation of the icon (a left click, where the tray host tells it apart).
  std::function<void()> on_activate;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual std::string id() const = 0;
  virtual std::expected<void, std::string> set_menu(TrayMenu menu) = 0;
  virtual std::expected<void, std::string> set_visible(bool visible) = 0;
};

}  // namespace shell
