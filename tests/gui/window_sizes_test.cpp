// The window at sizes other than its first one, in English and another language: the accounts
// screen's header in small windows (its texts whole, nothing lying over anything), the skin
// viewer in a large window and after the window shrank (the whole player drawn inside its
// panel), and the instance console beside the list and under it (its source picker's whole
// choice, the resize hint only where the bar is). Screenshots of each go to the build folder as
// sizes-<language>-<what>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "gui/viewer_picture.hpp"
#include "infra/png.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace window_sizes {
namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::query;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* resize_hint;  // the start of the console's hint about the bar
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase ENGLISH = {"en", "Drag the bar between the list and console"};
const LanguageCase RUSSIAN = {"ru", "Между списком и консолью можно тянуть разделитель"};
const LanguageCase GERMAN = {"de", "Der Trenner zwischen Liste und Konsole"};

void shot(LauncherUnderTest& app, const std::string& language, const std::string& what) {
  ASSERT_TRUE(gui::save_settled_screenshot(app, "sizes-" + language + "-" + what)) << what;
}

// Resizes the window and waits until the page has laid itself out at the new size.
void resize(LauncherUnderTest& app, int width, int height) {
  ASSERT_TRUE(app.set_window_size(width, height)) << width << "x" << height;
  ASSERT_TRUE(seen(app, "innerWidth === " + std::to_string(width) +
                            " && innerHeight === " + std::to_string(height)))
      << app.run_async("done([innerWidth, innerHeight])");
}

// A home in `language` with an account named Alex and a Fabric instance of one mod.
void prepare_home(const fakes::IsolatedHome& home, const std::string& language) {
  gui::write_onboarded_home(home.launcher_dir(), language);
  gui::add_fabric_instance(home.launcher_dir(), "mod bytes");
}

// "ok", or what is wrong with the element of `selector`: a text cut short (its box narrower or
// lower than its text), two of its texts and buttons lying over each other, or one outside it.
std::string readable(const std::string& selector) {
  return "(() => { const box = " + query(selector) +
         "; if (!box) return 'missing'; const outer = box.getBoundingClientRect();"
         " const texts = [...box.querySelectorAll('*')].filter((e) => [...e.childNodes].some((n)"
         " => n.nodeType === 3 && n.textContent.trim()) && e.getClientRects().length > 0);"
         " for (const e of texts) if (e.scrollWidth > e.clientWidth + 1 && e.clientWidth > 0"
         " || e.getBoundingClientRect().width < 1) return 'cut: ' + e.textContent.trim();"
         " const parts = [...new Set([...texts, ...box.querySelectorAll('button')])]"
         ".filter((e) => e.getClientRects().length > 0);"
         " for (const e of parts) { const r = e.getBoundingClientRect(); if (r.left < outer.left"
         " - 1 || r.right > outer.right + 1 || r.top < outer.top - 1 || r.bottom > outer.bottom +"
         " 1) return 'outside: ' + (e.textContent.trim() || e.getAttribute('aria-label')); }"
         " for (const a of parts) for (const b of parts) { if (a === b || a.contains(b) ||"
         " b.contains(a)) continue; const p = a.getBoundingClientRect(), q ="
         " b.getBoundingClientRect(); if (Math.min(p.right, q.right) - Math.max(p.left, q.left)"
         " > 1 && Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top) > 1) return 'over: ' +"
         " (a.textContent.trim() || a.getAttribute('aria-label')) + ' / ' + (b.textContent.trim()"
         " || b.getAttribute('aria-label')); } return 'ok'; })()";
}

class AccountsHeader : public testing::TestWithParam<LanguageCase> {};

TEST_P(AccountsHeader, KeepsItsTextsWholeAndApartInSmallWindows) {
  const LanguageCase& lang = GetParam();
  fakes::IsolatedHome home;
  prepare_home(home, lang.code);
  LauncherUnderTest app(home.path(), {.window_width = 960, .window_height = 600});
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-accounts]")) << app.app_log();
  ASSERT_TRUE(seen(app, query("[data-testid=nickname-shown]") + "?.textContent === 'Alex'"));
  const std::pair<int, int> sizes[] = {{960, 600}, {800, 600}, {640, 480}};
  for (const auto& [width, height] : sizes) {
    const std::string size = std::to_string(width);
    SCOPED_TRACE(size);
    ASSERT_NO_FATAL_FAILURE(resize(app, width, height));
    EXPECT_EQ(gui::wait_for(app, readable("[data-testid=account-header]") + " === 'ok'"), true)
        << gui::wait_for(app, readable("[data-testid=account-header]"));
    ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "accounts-" + size));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountsHeader, testing::Values(ENGLISH, RUSSIAN),
                         [](const auto& info) { return std::string(info.param.code); });

// Where the player is drawn in the viewer's area: the share of the area's pixels that show it,
// and how many of them lie on the area's edges (out of the corner with the settings button).
struct PlayerPixels {
  double share = 0;
  long on_edges = 0;
};

PlayerPixels player_pixels(const infra::png::Rgba& area) {
  constexpr int EDGE = 4;
  constexpr int CORNER = 64;
  long player = 0, edges = 0;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const unsigned char* p = &area.pixels[(static_cast<std::size_t>(y) * area.width + x) * 4];
      const int high = std::max({p[0], p[1], p[2]});
      const int low = std::min({p[0], p[1], p[2]});
      // The panel is a dark grey glass; the default skin is coloured or light.
      const bool drawn = high - low > 40 || high > 90;
      if (!drawn) continue;
      ++player;
      const bool edge = x < EDGE || x >= area.width - EDGE || y < EDGE || y >= area.height - EDGE;
      const bool corner = x < CORNER && y < CORNER;
      if (edge && !corner) ++edges;
    }
  const long all = static_cast<long>(area.width) * area.height;
  return {all ? static_cast<double>(player) / all : 0, edges};
}

// The player as the window shows it once the viewer has drawn it at its area's size: a good share
// of the area and clear of its edges (a frame of the size before shows it cut); the figures of the
// last picture read, with a failure when the window never showed that.
PlayerPixels shown_player(LauncherUnderTest& app, const std::string& name) {
  PlayerPixels pixels;
  EXPECT_EQ(gui::wait_for_viewer_picture(app, name,
                                         [&](const infra::png::Rgba& area) {
                                           pixels = player_pixels(area);
                                           return pixels.share >= 0.05 && pixels.on_edges == 0;
                                         }),
            "");
  return pixels;
}

class SkinViewer : public testing::TestWithParam<LanguageCase> {};

TEST_P(SkinViewer, DrawsTheWholePlayerInALargeWindowAndAfterItShrank) {
  const LanguageCase& lang = GetParam();
  fakes::IsolatedHome home;
  prepare_home(home, lang.code);
  LauncherUnderTest app(home.path(), {.window_width = 2560, .window_height = 1440});
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-accounts]")) << app.app_log();
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=skin-viewer][data-skin=shown]")))
      << app.app_log();
  ASSERT_TRUE(seen(app, "innerWidth === 2560"));
  // A wide window gives the player room: a good share of it, not a fixed column.
  EXPECT_EQ(app.run_async("done(" + query("[data-testid=skin-viewer]") +
                          ".getBoundingClientRect().width >= innerWidth / 4)"),
            true);
  PlayerPixels large = shown_player(app, "sizes-" + std::string(lang.code) + "-viewer-2560-failed");
  EXPECT_GE(large.share, 0.05);
  EXPECT_EQ(large.on_edges, 0) << "the player is cut by the panel's edges";
  ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "viewer-2560"));

  ASSERT_NO_FATAL_FAILURE(resize(app, 1280, 720));
  PlayerPixels small = shown_player(app, "sizes-" + std::string(lang.code) + "-viewer-1280-failed");
  EXPECT_GE(small.share, 0.05) << "the viewer is blank after the window shrank";
  EXPECT_EQ(small.on_edges, 0);
  ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "viewer-1280"));
}

INSTANTIATE_TEST_SUITE_P(Languages, SkinViewer, testing::Values(ENGLISH, RUSSIAN),
                         [](const auto& info) { return std::string(info.param.code); });

class InstanceConsole : public testing::TestWithParam<LanguageCase> {};

TEST_P(InstanceConsole, ShowsItsWholeSourceAndTheHintOnlyBesideTheBar) {
  const LanguageCase& lang = GetParam();
  fakes::IsolatedHome home;
  prepare_home(home, lang.code);
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-modpacks]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=card-fab]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=manage-console-toolbar]")));
  const std::string hint = "!!" + query("[data-testid=manage-console]") +
                           "?.textContent.includes(" + json(lang.resize_hint).dump() + ")";
  const std::string source = query("[data-testid=console-source] span");

  // Beside the list: the bar, its hint, and the source's whole label on the toolbar's one row.
  ASSERT_TRUE(seen(app, "innerWidth === 1280 && !!" + query("[role=separator]")));
  EXPECT_EQ(app.run_async("const s = " + source +
                          "; done(!!s && s.clientWidth > 0 && s.scrollWidth <= s.clientWidth)"),
            true)
      << app.run_async("const s = " + source +
                       "; done([s?.textContent, s?.scrollWidth,"
                       " s?.clientWidth])");
  EXPECT_EQ(gui::wait_for(app, readable("[data-testid=manage-console-toolbar]") + " === 'ok'"),
            true)
      << gui::wait_for(app, readable("[data-testid=manage-console-toolbar]"));
  EXPECT_TRUE(seen(app, hint));
  ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "console-1280"));

  // Under the list in a narrower window: no bar, so no hint about one.
  ASSERT_NO_FATAL_FAILURE(resize(app, 960, 600));
  ASSERT_TRUE(seen(app, "!" + query("[role=separator]")));
  EXPECT_EQ(app.run_async("done(" + hint + ")"), false);
  EXPECT_EQ(gui::wait_for(app, readable("[data-testid=manage-console-toolbar]") + " === 'ok'"),
            true)
      << gui::wait_for(app, readable("[data-testid=manage-console-toolbar]"));
  ASSERT_NO_FATAL_FAILURE(shot(app, lang.code, "console-960"));
}

INSTANTIATE_TEST_SUITE_P(Languages, InstanceConsole, testing::Values(ENGLISH, RUSSIAN, GERMAN),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace window_sizes
