// The main window's frame in the real program: a tab dragged out of the sidebar into a split
// view, its divider moved, both by real pointer input; and the autumn decoration, on a day the
// program is made to believe is in October. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

// The centre of the element of `selector` and its box, in page pixels.
json box_of(LauncherUnderTest& app, const std::string& selector) {
  return app.run_async(
      "const r = document.querySelector(" + json(selector).dump() +
      ")?.getBoundingClientRect(); done(r ? {x: Math.round(r.x), y: "
      "Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height)} : null);");
}

int centre_x(const json& box) { return box["x"].get<int>() + box["w"].get<int>() / 2; }
int centre_y(const json& box) { return box["y"].get<int>() + box["h"].get<int>() / 2; }

json stored_layout(LauncherUnderTest& app) {
  return app.run_async("done(JSON.parse(localStorage.getItem('tab_split_layout_v1') ?? 'null'))");
}

TEST(ShellLook, SettingsDraggedLeftOfPlayThenTheDividerMoved) {
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json", json{{"onboarding_completed", true},
                                                                {"split_view_enabled", true},
                                                                {"animations_disabled", true}}
                                                               .dump());
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=split-hint]')")) << app.app_log();

  const json tab = box_of(app, "[data-testid=tab-settings]");
  const json main = box_of(app, "[data-testid=main-area]");
  ASSERT_TRUE(tab.is_object() && main.is_object()) << tab.dump() << main.dump();
  ASSERT_TRUE(app.drag(centre_x(tab), centre_y(tab),
                       main["x"].get<int>() + main["w"].get<int>() / 10, centre_y(main)));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=split-main]')")) << app.app_log();
  EXPECT_EQ(stored_layout(app), (json{{"direction", "horizontal"},
                                      {"primary", "settings"},
                                      {"secondary", "play"},
                                      {"focused", "primary"},
                                      {"ratio", 0.5}}));
  ASSERT_TRUE(seen(app,
                   "!!document.querySelector('[data-testid=split-pane-secondary] "
                   "[data-testid=screen-play]')"));

  // The divider, 120 px to the right.
  const json bar = box_of(app, "[data-testid=split-divider]");
  ASSERT_TRUE(app.drag(centre_x(bar), centre_y(bar), centre_x(bar) + 120, centre_y(bar)));
  ASSERT_TRUE(seen(app,
                   "document.querySelector('[data-testid=split-divider]')"
                   ".getAttribute('aria-valuenow') !== '50'"));
  const double ratio = stored_layout(app).value("ratio", 0.0);
  const double width = box_of(app, "[data-testid=split-main]")["w"].get<double>();
  EXPECT_NEAR(ratio, 0.5 + 120 / width, 0.01);
  ASSERT_TRUE(gui::save_settled_screenshot(app, "split-view"));
}

TEST(ShellLook, AutumnDecorationOnTheLastDayOfOctober) {
  const fs::path faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  ASSERT_TRUE(fs::exists(faketime)) << "scripts/bootstrap.sh installs faketime";
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  gui::LaunchOptions options;
  // The wall clock starts at that evening and runs on; timers keep the real monotonic clock.
  options.env = {{"LD_PRELOAD", faketime.string()},
                 {"FAKETIME", "@2026-10-31 20:00:00"},
                 {"DONT_FAKE_MONOTONIC", "1"}};
  LauncherUnderTest app(home.path(), options);
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=screen-play]')")) << app.app_log();
  ASSERT_EQ(app.run_async("done(new Date().getMonth())"), 9);
  EXPECT_TRUE(seen(app, "!!document.querySelector('[data-testid=halloween-decor]')"));
  ASSERT_TRUE(gui::save_settled_screenshot(app, "seasonal-decoration"));
}

}  // namespace
