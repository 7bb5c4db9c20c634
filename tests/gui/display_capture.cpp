#include "gui/display_capture.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>

namespace gui {
namespace {

// The 8-bit value of a channel of a pixel under its visual's mask.
unsigned char channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

infra::png::Rgba capture_display_rgba(const std::string& display, ScreenRect rect) {
  std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display.c_str()), XCloseDisplay);
  if (!x) throw std::runtime_error("open display " + display + ": failed");
  const Window root = DefaultRootWindow(x.get());
  XWindowAttributes screen{};
  XGetWindowAttributes(x.get(), root, &screen);
  // Clipped to the screen: XGetImage fails on a rectangle that leaves the root window.
  rect.width = std::min(rect.width, screen.width - rect.x);
  rect.height = std::min(rect.height, screen.height - rect.y);
  if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0)
    throw std::runtime_error("capture display: the rectangle is off the screen");
  // XDestroyImage is a macro, so it is wrapped to serve as the deleter.
  const auto destroy = [](XImage* i) { XDestroyImage(i); };
  std::unique_ptr<XImage, decltype(destroy)> image(
      XGetImage(x.get(), root, rect.x, rect.y, static_cast<unsigned>(rect.width),
                static_cast<unsigned>(rect.height), AllPlanes, ZPixmap),
      destroy);
  if (!image) throw std::runtime_error("capture display: XGetImage failed");
  infra::png::Rgba rgba{rect.width, rect.height, {}};
  rgba.pixels.resize(static_cast<std::size_t>(rect.width) * rect.height * 4);
  unsigned char* out = rgba.pixels.data();
  for (int row = 0; row < rect.height; ++row)
    for (int col = 0; col < rect.width; ++col) {
      const unsigned long pixel = XGetPixel(image.get(), col, row);
      *out++ = channel(pixel, image->red_mask);
      *out++ = channel(pixel, image->green_mask);
      *out++ = channel(pixel, image->blue_mask);
      *out++ = 255;
    }
  return rgba;
}

std::string capture_display_png(const std::string& display, ScreenRect rect) {
  auto png = infra::png::encode_rgba(capture_display_rgba(display, rect));
  if (!png) throw std::runtime_error("capture display: " + png.error());
  return *png;
}

}  // namespace gui
