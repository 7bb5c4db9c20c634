/*
 * Wraps RGBA bytes, four to a pixel and with no padding between rows, as a pixbuf.
 */
#include "shell/gtk/icon_pixbuf.hpp"

namespace shell::gtk {

GdkPixbuf* pixbuf_from_icon(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t(icon.width) * icon.height * 4)
    return nullptr;
  // g_bytes_new copies the pixels, so the picture stays valid after the icon is gone.
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width),
                                                int(icon.height), int(icon.width) * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace shell::gtk
