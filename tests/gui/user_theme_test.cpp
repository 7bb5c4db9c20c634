// A user theme in the real window: its style sheet is read within its bound and applied, and its
// pictures load through the asset scheme, which reads a local file only up to its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"
#include "infra/body_bounds.hpp"
#include "infra/png.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

// Loads the picture at the theme's rewritten url() whose path ends in `name`: its width, or
// "error" when the scheme refused it.
std::string picture_load(const std::string& name) {
  return "const css = document.getElementById('custom-theme-style').textContent;"
         "const url = [...css.matchAll(/url\\(\"([^\"]+)\"\\)/g)].map((m) => m[1])"
         "  .find((u) => decodeURIComponent(u).endsWith('" +
         name +
         "'));"
         "const img = new Image();"
         "img.onload = () => done(String(img.naturalWidth));"
         "img.onerror = () => done('error');"
         "img.src = url;";
}

TEST(UserTheme, ItsStyleSheetAppliesAndItsPicturesLoadWithinTheirBound) {
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  fakes::write_file(data / "settings.json",
                    json{{"onboarding_completed", true}, {"custom_theme_id", "neon"}}.dump());
  const fs::path theme = data / "themes" / "neon";
  fakes::write_file(theme / "theme.json", R"({"name": "Neon", "version": "1.0"})");
  fakes::write_file(theme / "style.css",
                    "body { outline: 3px solid rgb(1, 2, 3) !important; }\n"
                    ".dot { background-image: url(img/dot.png); }\n"
                    ".huge { background-image: url('img/huge.png'); }\n");
  const infra::png::Rgba dot{.width = 2, .height = 1, .pixels = std::vector<unsigned char>(8, 255)};
  fakes::write_file(theme / "img" / "dot.png", infra::png::encode_rgba(dot).value());
  fakes::sparse_file(theme / "img" / "huge.png", infra::body_bounds::MAX_PAGE_ASSET_BYTES + 1,
                     "\x89PNG");

  LauncherUnderTest app(home.path());
  const json themes = app.invoke("list_themes")["ok"];
  EXPECT_NE(std::ranges::find(themes, json{{"id", "neon"},
                                           {"name", "Neon"},
                                           {"author", ""},
                                           {"description", ""},
                                           {"version", "1.0"}}),
            themes.end())
      << themes.dump();
  ASSERT_TRUE(gui::eventually([&] {
    return app.run_async("done(getComputedStyle(document.body).outlineColor)") == "rgb(1, 2, 3)";
  })) << app.app_log();
  EXPECT_EQ(app.run_async(picture_load("dot.png")), "2");
  EXPECT_EQ(app.run_async(picture_load("huge.png")), "error");
}

}  // namespace
