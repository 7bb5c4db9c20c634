// The first start in the real program: a fresh home shows onboarding, whose import step brings in
// an instance from a Prism Launcher folder laid out by the test; the product tour walks the
// shell; the next start goes straight to the shell, with a stored background, and a theme
// installed from a ZIP restyles the page. Screenshots of each step go to the build folder.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "fakes/zip_names.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::onboarding_at;
using gui::press_id;
using nlohmann::json;

void shot(LauncherUnderTest& app, const std::string& name) {
  ASSERT_TRUE(gui::save_settled_screenshot(app, name)) << name;
}

using gui::seen;

std::string tour_at(const std::string& step, bool positioned = false) {
  return "!!document.querySelector('[data-testid=product-tour][data-step=" + step + "]" +
         (positioned ? "[data-positioned=true]" : "") + "')";
}

// A Prism Launcher root as the other launcher leaves it: its config naming the instances folder,
// and one Fabric instance with a mod and a world.
fs::path lay_out_prism(const fs::path& home) {
  const fs::path root = home / "PrismLauncher";
  fakes::write_file(root / "prismlauncher.cfg", "InstanceDir=instances\n");
  const fs::path pack = root / "instances" / "Prism Pack";
  fakes::write_file(pack / "instance.cfg", "[General]\nname=Prism Pack\n");
  fakes::write_file(pack / "mmc-pack.json",
                    R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"},
                                       {"uid": "net.fabricmc.fabric-loader", "version": "0.15.11"}]})");
  fakes::write_file(pack / ".minecraft" / "mods" / "sodium.jar", "jar bytes");
  fakes::write_file(pack / ".minecraft" / "saves" / "World" / "level.dat", "level");
  return root;
}

// A picture with some colour in it, as PNG bytes.
std::string gradient_png(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(40 + 180 * x / width);
      p[1] = static_cast<unsigned char>(60 + 120 * y / height);
      p[2] = 170;
    }
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
      },
      &out, width, height, 3, pixels.data(), width * 3);
  return out;
}

void quit(LauncherUnderTest& app) {
  app.run_async("window.__QUARNEL_BRIDGE__.process.exit(0); done(null);");
  EXPECT_EQ(app.wait_for_exit(), 0);
}

// Welcome to finish, with the import of the Prism instance on the way.
void walk_onboarding(LauncherUnderTest& app, const fs::path& prism) {
  ASSERT_TRUE(seen(app, onboarding_at("welcome"))) << app.app_log();
  shot(app, "onboarding-1-welcome");
  press_id(app, "onboarding-start");
  ASSERT_TRUE(seen(app, onboarding_at("language")));
  shot(app, "onboarding-2-language");
  press_id(app, "onboarding-next");
  ASSERT_TRUE(seen(app, onboarding_at("account-select")));
  shot(app, "onboarding-3-account");
  press_id(app, "onboarding-choose-ely");
  ASSERT_TRUE(seen(app, onboarding_at("account-ely")));
  shot(app, "onboarding-4-ely");
  press_id(app, "onboarding-back");
  press_id(app, "onboarding-choose-microsoft");
  ASSERT_TRUE(seen(app, onboarding_at("account-microsoft")));
  shot(app, "onboarding-4-microsoft");
  press_id(app, "onboarding-skip");
  ASSERT_TRUE(seen(app, onboarding_at("import-migration")));

  // The automatic scan finds nothing in this home's standard places.
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=import-empty]')")) << app.app_log();
  press_id(app, "import-launcher");
  press_id(app, "import-launcher-prism_launcher");
  // The chosen launcher shows, and the typed folder stays in the field.
  ASSERT_TRUE(seen(app,
                   "document.querySelector('[data-testid=import-launcher]')"
                   ".textContent.includes('Prism Launcher')"));
  ASSERT_TRUE(gui::fill(app, "[data-testid=import-path]", prism.string()));
  ASSERT_TRUE(seen(app, "document.querySelector('[data-testid=import-path]').value === " +
                            json(prism.string()).dump()))
      << app.run_async("done(document.querySelector('[data-testid=onboarding]').textContent)");
  press_id(app, "import-scan");
  ASSERT_TRUE(seen(app, "document.querySelectorAll('[data-testid=import-row]').length === 1"))
      << app.run_async(
             "done(document.querySelector('[data-testid=import-path]').value + ' | ' +"
             " document.querySelector('[data-testid=onboarding]').textContent)");
  EXPECT_TRUE(seen(app,
                   "document.querySelector('[data-testid=import-row]').textContent"
                   ".startsWith('Prism Pack')"));
  shot(app, "onboarding-5-import");
  press_id(app, "import-run");
  ASSERT_TRUE(seen(app, onboarding_at("finish"))) << app.app_log();
  shot(app, "onboarding-6-finish");
  press_id(app, "onboarding-finish");
  // Completing saves the settings with the usual notice.
  ASSERT_TRUE(seen(app, gui::toast_with("Настройки сохранены!"))) << app.app_log();
}

// The ten steps; three of them photographed once their card is placed.
void walk_tour(LauncherUnderTest& app) {
  const std::vector<std::string> steps = {"welcome",  "sidebar", "launch-controls", "profiles",
                                          "settings", "mods",    "modpacks",        "mc-account",
                                          "platform", "finish"};
  for (size_t i = 0; i < steps.size(); ++i) {
    // The platform step's card stands beside the platform account panel, which the accounts
    // screen opens in its settings for that step.
    const bool photographed =
        steps[i] == "sidebar" || steps[i] == "launch-controls" || steps[i] == "platform";
    ASSERT_TRUE(seen(app, tour_at(steps[i], photographed))) << steps[i] << "\n" << app.app_log();
    if (photographed) shot(app, "tour-" + std::to_string(i + 1) + "-" + steps[i]);
    press_id(app, "tour-next");
  }
  ASSERT_TRUE(seen(app, "!document.querySelector('[data-testid=product-tour]')"));
}

TEST(Onboarding, FirstStartImportsFromPrismTakesTheTourThenTheNextStartShowsTheShell) {
  fakes::IsolatedHome home;
  const fs::path prism = lay_out_prism(home.path());
  {
    LauncherUnderTest app(home.path());
    ASSERT_NO_FATAL_FAILURE(walk_onboarding(app, prism));
    ASSERT_NO_FATAL_FAILURE(walk_tour(app));
    // The tour ended on the accounts tab, where its last steps took the user.
    ASSERT_TRUE(
        seen(app, "!!document.querySelector('[data-testid=tab-accounts][aria-current=page]')"));

    // The instance is a launcher instance now, its content copied into its own folder.
    const json profiles = gui::invoke_outside(app, "get_profiles");
    ASSERT_EQ(profiles.size(), 1u) << profiles.dump();
    EXPECT_EQ(profiles[0].value("name", ""), "Prism Pack");
    EXPECT_EQ(profiles[0].value("loader", ""), "fabric");
    EXPECT_EQ(profiles[0].value("game_version", ""), "1.20.1");
    const fs::path folder = profiles[0].value("directory", "");
    EXPECT_EQ(fakes::read_file(folder / "mods" / "sodium.jar"), "jar bytes");
    EXPECT_EQ(fakes::read_file(folder / "saves" / "World" / "level.dat"), "level");
    json settings = gui::invoke_outside(app, "get_settings");
    EXPECT_EQ(settings.value("onboarding_completed", false), true) << settings.dump();

    // A background for the next start: stored by the program, named in the settings.
    const fs::path picture = home.path() / "Pictures" / "sky.png";
    fakes::write_file(picture, gradient_png(640, 360));
    const json stored =
        gui::invoke_outside(app, "set_background_image", {{"sourcePath", picture.string()}});
    ASSERT_TRUE(stored.is_string()) << stored.dump();
    settings["background_image_url"] = stored;
    gui::invoke_outside(app, "set_settings", {{"settings", settings}});
    quit(app);
  }

  LauncherUnderTest app(home.path());
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=screen-play]')")) << app.app_log();
  EXPECT_EQ(gui::wait_for(app,
                          "!document.querySelector('[data-testid=onboarding]') && "
                          "!document.querySelector('[data-testid=product-tour]')"),
            true);
  ASSERT_TRUE(seen(app,
                   "document.querySelector('[data-testid=background-image]')?.dataset"
                   ".source?.startsWith('data:image/png') && document.querySelector("
                   "'[data-testid=background-image]').dataset.blurred === 'copy'"))
      << app.app_log();
  shot(app, "background-picture");

  // A theme ZIP, installed through the page's bridge as the file picker would hand it over,
  // then chosen on the settings screen.
  const fs::path zip = home.path() / "Downloads" / "Violet Night.zip";
  fakes::write_file(zip,
                    fakes::raw_zip({
                        {"violet/theme.json", R"({"name": "Violet Night", "author": "Tests"})"},
                        {"violet/style.css",
                         ".glass-panel { background: rgba(76, 29, 149, 0.72) !important;"
                         " border-color: #a78bfa !important; }\n"
                         "[data-testid=screen-play] { background-image: url(img/dot.png); }\n"},
                        {"violet/img/dot.png", gradient_png(8, 8)},
                    }));
  const json installed = app.invoke("import_theme_zip", {{"sourcePath", zip.string()}});
  ASSERT_EQ(installed.value("ok", json()).value("id", ""), "Violet-Night") << installed.dump();
  press_id(app, "tab-settings");
  ASSERT_TRUE(gui::click_button_text(app, "[data-testid=settings-tabs]", "Лаунчер"));
  ASSERT_TRUE(seen(app,
                   "(() => { const b = [...document.querySelectorAll('[data-testid=theme-option]')]"
                   ".find((x) => x.textContent === 'Violet Night'); b?.click(); return !!b; })()"))
      << app.app_log();
  ASSERT_TRUE(seen(app,
                   "getComputedStyle(document.querySelector('.glass-panel')).backgroundColor"
                   " === 'rgba(76, 29, 149, 0.72)'"))
      << app.run_async(
             "done(String(document.getElementById('custom-theme-style')?.textContent) + ' | ' +"
             " getComputedStyle(document.querySelector('.glass-panel')).backgroundColor)");
  press_id(app, "tab-play");
  // The theme's own picture reaches the page through the asset scheme.
  const json theme_picture =
      gui::wait_for(app,
                    "/url\\(\"(asset:[^\"]+)\"\\)/.exec(getComputedStyle("
                    "document.querySelector('[data-testid=screen-play]')).backgroundImage)?.[1]");
  ASSERT_TRUE(theme_picture.is_string()) << theme_picture.dump();
  const json picture_width = app.run_async(
      "const img = new Image(); img.onload = () => done(img.naturalWidth);"
      " img.onerror = () => done('not loaded: ' + img.src); img.src = " +
      theme_picture.dump() + ";");
  EXPECT_EQ(picture_width, 8);
  shot(app, "theme-violet");
}

struct ScanCase {
  std::string language;
  std::string failed;  // the page's words for a scan that failed
};
void PrintTo(const ScanCase& param, std::ostream* out) { *out << param.language; }

class OnboardingScan : public testing::TestWithParam<ScanCase> {};

// A folder typed on the import step stays when a launcher is then picked from the list, and a
// scan of a folder that is not there leads with the page's words in the chosen language, the
// native reason beneath.
TEST_P(OnboardingScan, AFailedScanSaysSoInTheChosenLanguageAndKeepsTheTypedFolder) {
  const ScanCase& c = GetParam();
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(seen(app, onboarding_at("welcome"))) << app.app_log();
  press_id(app, "onboarding-start");
  press_id(app, "onboarding-language-" + c.language);
  press_id(app, "onboarding-next");
  ASSERT_TRUE(seen(app, onboarding_at("account-select")));
  press_id(app, "onboarding-skip");
  ASSERT_TRUE(seen(app, onboarding_at("import-migration")));
  ASSERT_TRUE(seen(app, "!!document.querySelector('[data-testid=import-empty]')")) << app.app_log();

  const std::string missing = (home.path() / "no launcher here").string();
  ASSERT_TRUE(gui::fill(app, "[data-testid=import-path]", missing));
  press_id(app, "import-launcher");
  press_id(app, "import-launcher-prism_launcher");
  ASSERT_TRUE(seen(app,
                   "document.querySelector('[data-testid=import-launcher]')"
                   "?.textContent.includes('Prism Launcher')"));
  EXPECT_EQ(gui::wait_for(app, "document.querySelector('[data-testid=import-path]').value"),
            missing);
  press_id(app, "import-scan");
  const std::string box = "document.querySelector('[data-testid=onboarding-error]')";
  const std::string reason = box + "?.querySelector('[data-testid=message-detail]')";
  ASSERT_TRUE(seen(app, "!!" + reason)) << gui::wait_for(app, box + "?.textContent");
  EXPECT_EQ(gui::wait_for(app, reason + ".previousElementSibling.textContent"), c.failed);
  EXPECT_TRUE(seen(app, reason + ".textContent.trim().length > 0"));
  shot(app, "onboarding-scan-" + c.language + "-failed");
}

INSTANTIATE_TEST_SUITE_P(Languages, OnboardingScan,
                         testing::Values(ScanCase{"en", "Could not scan that path"},
                                         ScanCase{"ru", "Не удалось просканировать путь"}),
                         [](const auto& info) { return info.param.language; });

}  // namespace
