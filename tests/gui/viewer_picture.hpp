#pragma once
// The skin viewer's area as the window shows it. The viewer marks the canvas's size in the last
// frame it drew with the skin it wears (data-drawn, beside data-skin); the window shows that frame
// at its next paint, so the area is read from the display again until it shows what the test looks
// for, within a bound of time.
#include <chrono>
#include <functional>
#include <string>

#include "gui/launcher_under_test.hpp"
#include "infra/png.hpp"

namespace gui {

// Waits for the viewer to say it drew its skin at its area's current size, then reads the area
// (RGBA, rows from the top) from the display until `shows` accepts it, for at most `limit`. Empty
// once it did; otherwise what went wrong, with the window's picture saved as the build folder's
// screenshots/<name>.png.
std::string wait_for_viewer_picture(LauncherUnderTest& app, const std::string& name,
                                    const std::function<bool(const infra::png::Rgba&)>& shows,
                                    std::chrono::milliseconds limit = std::chrono::minutes(1));

}  // namespace gui
