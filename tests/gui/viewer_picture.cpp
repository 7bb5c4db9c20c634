/*
 * Checks the skin viewer in two stages: the page's own marks must first say that the skin is drawn
 * at the current size, then screenshots are cropped to the viewer's area and handed to the test's
 * check until one passes. Either stage can fail, and both failures end in the same screenshot and
 * a message carrying the viewer's last state.
 */
#include "gui/viewer_picture.hpp"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "gui/eventually.hpp"
#include "gui/page_steps.hpp"

namespace gui {

namespace {

// The viewer's own marks and its area's size, as the page has them now (null without a viewer).
constexpr const char* VIEWER_STATE =
    "((v) => { const a = v?.querySelector('[data-testid=skin-viewer-area]'); return v && a ?"
    " { mode: v.dataset.mode, skin: v.dataset.skin, drawn: v.dataset.drawn ?? null,"
    " area: a.clientWidth + 'x' + a.clientHeight } : null; })"
    "(document.querySelector('[data-testid=skin-viewer]'))";

// The rectangle [left, top, width, height] of `image` (clipped to it), or an empty picture.
infra::png::Rgba crop(const infra::png::Rgba& image, const nlohmann::json& rect) {
  if (!rect.is_array() || rect.size() != 4) return {};
  const int left = std::max(0, rect[0].get<int>());
  const int top = std::max(0, rect[1].get<int>());
  // Cut at the right and bottom edges: in a picture 960 wide, a rectangle at left 900 with width
  // 100 keeps 60. One that starts beyond the edge gives zero or less and must return before the
  // size is used to allocate.
  const int width = std::min(rect[2].get<int>(), image.width - left);
  const int height = std::min(rect[3].get<int>(), image.height - top);
  if (width <= 0 || height <= 0) return {};
  infra::png::Rgba area{width, height, std::vector<unsigned char>(std::size_t(width) * height * 4)};
  // Rows of the area are not adjacent in the image, so each is copied alone. With an image 960
  // wide, left 20 and top 10, the first starts at byte (10 * 960 + 20) * 4 = 38480.
  for (int y = 0; y < height; ++y)
    std::memcpy(&area.pixels[std::size_t(y) * width * 4],
                &image.pixels[(std::size_t(top + y) * image.width + left) * 4],
                std::size_t(width) * 4);
  return area;
}

}  // namespace

std::string wait_for_viewer_picture(LauncherUnderTest& app, const std::string& name,
                                    const std::function<bool(const infra::png::Rgba&)>& shows,
                                    std::chrono::milliseconds limit) {
  const std::string state = VIEWER_STATE;
  std::string failure;
  // A frame drawn before a resize carries the old size, so it does not count.
  if (!seen(app, "((s) => !!s && s.skin === 'shown' && s.drawn === s.area)(" + state + ")")) {
    failure = "the viewer never said it drew its skin at its area's size: " +
              app.run_async("done(" + state + ")").dump();
  } else {
    // `limit` bounds only this stage, not the wait above.
    const bool shown = eventually(
        [&] {
          // Measured anew on each try, in case the layout moved; page pixels are taken as
          // screenshot pixels.
          const nlohmann::json rect = app.run_async(
              "const r = document.querySelector('[data-testid=skin-viewer-area]')"
              ".getBoundingClientRect(); done([r.left, r.top, r.width, "
              "r.height].map(Math.round));");
          const auto image = infra::png::decode_rgba(app.screenshot_png());
          if (!image) return false;
          const infra::png::Rgba area = crop(*image, rect);
          // The width is tested first, so `shows` never receives an empty picture.
          return area.width > 0 && shows(area);
        },
        limit);
    if (shown) return "";
    failure = "the window did not show what the viewer drew within " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
              " s: " + app.run_async("done(" + state + ")").dump();
  }
  save_screenshot(app, name);
  return failure + " (screenshots/" + name + ".png)";
}

}  // namespace gui
