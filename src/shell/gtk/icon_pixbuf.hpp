#pragma once
// A decoded icon as the GDK picture that windows and the tray take.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/icon.hpp"

namespace shell::gtk {

// A new picture holding a copy of the icon's pixels (the caller unrefs it); null when the pixel
// bytes do not match the icon's width and height.
GdkPixbuf* pixbuf_from_icon(const Icon& icon);

}  // namespace shell::gtk
