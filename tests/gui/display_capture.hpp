#pragma once
// Rectangles of an X display read from the server itself: the window tests' pictures do not
// depend on the webview's own snapshot, which needs its compositor. A reader keeps one connection
// for all its reads: a connection per read, asked again and again while a program starts, crowds
// the server that the program must connect to and draw on.
#include <memory>
#include <string>

#include "infra/png.hpp"

namespace gui {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class DisplayReader {
 public:
  // Connects to `display`; throws with the failed step first when it cannot.
  explicit DisplayReader(const std::string& display);
  ~DisplayReader();
  DisplayReader(const DisplayReader&) = delete;
  DisplayReader& operator=(const DisplayReader&) = delete;

  // The rectangle's pixels, 8-bit RGBA, rows from the top, clipped to the screen. Throws when
  // the rectangle is off the screen or the server does not answer (a display that went away is
  // an error, never an exit of the test).
  infra::png::Rgba read_rgba(ScreenRect rect);
  // The same rectangle as PNG bytes.
  std::string read_png(ScreenRect rect);

  struct Connection;

 private:
  std::unique_ptr<Connection> connection_;
};

}  // namespace gui
