#pragma once
// The tray icon as an Ayatana application indicator. Indicators always open their menu on a
// click; the "show" item is also the secondary activation (a middle click) where the tray host
// supports it, since the host does not report left clicks separately.
#include <expected>
#include <memory>

#include "shell/tray.hpp"

namespace shell::gtk {

std::expected<std::shared_ptr<TrayIcon>, std::string> create_indicator(TrayIconSpec spec);

}  // namespace shell::gtk
