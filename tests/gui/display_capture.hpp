#pragma once
// A rectangle of an X display as PNG bytes, read from the server itself: the window tests'
// pictures do not depend on the webview's own snapshot, which needs its compositor.
#include <string>

#include "infra/png.hpp"

namespace gui {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Throws with the failed step first when the display cannot be opened or read.
std::string capture_display_png(const std::string& display, ScreenRect rect);
// The same rectangle's pixels, 8-bit RGBA, rows from the top.
infra::png::Rgba capture_display_rgba(const std::string& display, ScreenRect rect);

}  // namespace gui
