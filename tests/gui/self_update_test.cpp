// The self-update in the real program, run from a copy installed with `cmake --install` in a
// temporary folder: an older release is not offered, a tampered package and an old signed
// package served as new are refused with the program left as it was, and a signed newer
// package installs and the program restarts as the new version. The news feed comes from two
// loopback hosts. Screenshots of the popup, the banners, the badge and the updates block go to
// the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fakes/news_feed_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/update_release_fake.hpp"
#include "gui/child_process.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

constexpr const char* RUNNING = "3.2.12";

// A copy of the installed folder that reports `version`: its VERSION file and the version the
// program carries (the one NUL-delimited "3.2.12" of its identity, replaced by a text of the
// same length).
fs::path release_folder(const fs::path& installed, const fs::path& stage,
                        const std::string& version, const std::string& version_file) {
  fs::remove_all(stage);
  fs::copy(installed, stage, fs::copy_options::recursive);
  std::string exe = fakes::read_file(stage / "bin/quarnel");
  const std::string from = std::string(1, '\0') + RUNNING + '\0';
  const std::string to = std::string(1, '\0') + version + '\0';
  EXPECT_EQ(from.size(), to.size());
  const auto at = exe.find(from);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(exe.find(from, at + 1), std::string::npos) << "the version text is not unique";
  exe.replace(at, from.size(), to);
  fakes::write_file(stage / "bin/quarnel", exe);
  fs::permissions(stage / "bin/quarnel", static_cast<fs::perms>(0755));
  fakes::write_file(stage / "VERSION", version_file + "\n");
  return stage;
}

std::string banner_art(int hue) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='400'><defs><linearGradient "
         "id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='hsl(" +
         std::to_string(hue) + ",70%,55%)'/><stop offset='1' stop-color='hsl(" +
         std::to_string(hue + 60) +
         ",75%,35%)'/></linearGradient></defs><rect width='1200' height='400' fill='url(#g)'/>"
         "<path d='M0 330 L180 230 L330 300 L520 180 L720 290 L900 210 L1200 320 L1200 400 L0 "
         "400 Z' fill='#1b2238'/></svg>";
}

void serve_feed(fakes::NewsFeedFake& feed) {
  // Written by hand, as the real one is: no comma between the banners' lines.
  feed.serve(
      "banner.json",
      "[\n"
      "  {\"imageUrl\": \"art/popup.svg\", \"type\": \"popup\", \"title\": \"Quarnel 3.2.13\"\n"
      "   \"subtitle\": \"Быстрее и стабильнее\", \"link\": \"https://quarnel.test/news\"}\n"
      "  {\"imageUrl\": \"art/server.svg\", \"title\": \"Сервер недели\", \"subtitle\": "
      "\"Заходи и играй\", \"ip\": \"https://mc.example.net:25565/\"}\n"
      "  {\"imageUrl\": \"art/news.svg\", \"title\": \"Новости лаунчера\"}\n"
      "]");
  feed.serve("notifications.json",
             R"([{"text-msg": "Плановые работы в 22:00", "color-msg": "#1D4ED8"},])");
  feed.serve("art/popup.svg", banner_art(260), "image/svg+xml");
  feed.serve("art/server.svg", banner_art(150), "image/svg+xml");
  feed.serve("art/news.svg", banner_art(20), "image/svg+xml");
}

class SelfUpdate : public ::testing::Test {
 protected:
  fakes::TempDir root;
  fakes::IsolatedHome home;
  fs::path opt = root / "opt";
  fs::path installed = opt / "quarnel";
  fakes::MinisignKey key{root / "key"};
  fakes::ReleaseEndpointsFake releases;
  fakes::NewsFeedFake feed;
  fakes::NewsFeedFake mirror;
  int published = 0;

  void SetUp() override {
    fs::create_directories(opt);
    gui::ChildProcess install(
        {QUARNEL_CMAKE, "--install", QUARNEL_BUILD_DIR, "--prefix", installed.string(), "--strip"},
        {}, (root / "install.log").string());
    ASSERT_EQ(install.wait(std::chrono::minutes(3)), 0) << fakes::read_file(root / "install.log");
    ASSERT_EQ(fakes::read_file(installed / "VERSION"), std::string(RUNNING) + "\n");
    // The raw source's files fail (its artwork is still there): the page reads the feed from
    // its mirror.
    serve_feed(feed);
    feed.fail("banner.json", 503);
    feed.fail("notifications.json", 503);
    serve_feed(mirror);
    fakes::write_file(home.launcher_dir() / "settings.json", json{{"onboarding_completed", true},
                                                                  {"animations_disabled", true},
                                                                  {"check_updates_on_start", false}}
                                                                 .dump());
  }

  // Publishes `package` (or its tampered copy) signed by the test key as release `version`.
  void publish(const std::string& version, std::string package, bool tamper = false) {
    const fs::path file = root / ("package-" + std::to_string(++published) + ".tar.gz");
    fakes::write_file(file, package);
    const std::string signature = key.sign_base64(file);
    if (tamper) package[package.size() / 2] ^= 0x20;
    const std::string url = releases.serve_package(file.filename().string(), package);
    releases.serve_manifest(fakes::release_manifest(version, url, signature));
  }

  std::size_t package_requests() const {
    return releases.repository.count("GET",
                                     "/download/package-" + std::to_string(published) + ".tar.gz");
  }

  gui::LaunchOptions options() {
    return {.binary = (installed / "bin/quarnel").string(),
            .env = {{"QUARNEL_UPDATER_URL", releases.updater_url()},
                    {"PLATFORM_API_BASE_URL", releases.api_base()},
                    {"QUARNEL_UPDATER_PUBKEY", key.public_key_base64()},
                    {"QUARNEL_NEWS_FEED_URL", feed.base_url()},
                    {"QUARNEL_NEWS_MIRROR_URL", mirror.base_url()}},
            .restarts = true};
  }

  void expect_unchanged() {
    EXPECT_EQ(fakes::read_file(installed / "VERSION"), std::string(RUNNING) + "\n");
    EXPECT_EQ(fakes::entry_names(opt), std::vector<std::string>{"quarnel"});
  }
};

std::string status_is(const std::string& status) {
  return "document.querySelector('[data-testid=update-status]')?.dataset.status === '" + status +
         "'";
}

// Taken once the notices of earlier steps have gone (unless they are what is shown), so they do
// not cover the screen.
void screenshot(LauncherUnderTest& app, const std::string& name, bool with_notices = false) {
  if (!with_notices) {
    ASSERT_EQ(gui::wait_for(app, "!document.querySelector('[data-testid=toast]')"), true);
  }
  ASSERT_TRUE(gui::save_screenshot(app, name)) << name;
}

void open_updates_block(LauncherUnderTest& app, const std::string& tab = "Лаунчер") {
  ASSERT_TRUE(gui::press(app, "[data-testid=tab-settings]")) << app.app_log();
  // The settings screen is a bundle of its own: its tabs show once it is loaded.
  ASSERT_TRUE(gui::click_button_text(app, "[data-testid=settings-tabs]", tab));
  ASSERT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=update-check]')"), true);
}

TEST_F(SelfUpdate, RefusesWhatItMustAndRestartsAsTheSignedNewerVersion) {
  const std::string older =
      fakes::tar_gz_of_folder(release_folder(installed, root / "older", "3.2.11", "3.2.11"));
  const std::string newer =
      fakes::tar_gz_of_folder(release_folder(installed, root / "newer", "3.2.13", "3.2.13"));
  publish("3.2.11", older);
  LauncherUnderTest app(home.path(), options());

  // The banners come through the mirror; the feed's announcement shows as a toast.
  ASSERT_EQ(gui::wait_for(app, "document.querySelector('[data-testid=banner-title]')?.textContent"),
            "Сервер недели")
      << app.app_log();
  ASSERT_EQ(gui::wait_for(app, gui::toast_with("Плановые работы в 22:00")), true);
  EXPECT_EQ(
      gui::wait_for(app, "document.querySelector('[data-testid=version-badge]')?.dataset.badge"),
      "unknown");
  ASSERT_EQ(gui::wait_for(app,
                          "[...document.querySelectorAll('[data-testid=banner-slide] img')]"
                          ".every((i) => i.complete)"),
            true);
  screenshot(app, "update-banners", true);
  EXPECT_GE(mirror.requests("banner.json"), 1u);

  // An older release is not offered.
  open_updates_block(app);
  ASSERT_TRUE(gui::click(app, "[data-testid=update-check]"));
  ASSERT_EQ(gui::wait_for(app, status_is("up-to-date")), true) << app.app_log();
  EXPECT_EQ(
      gui::wait_for(app, "document.querySelector('[data-testid=version-badge]')?.dataset.badge"),
      "latest");
  screenshot(app, "update-block-up-to-date");

  // A tampered package, then an old signed package served as the new version: both refused.
  struct Refusal {
    const char* name;
    std::string package;
    bool tamper;
  };
  const Refusal refusals[] = {{"tampered", newer, true}, {"old package as new", older, false}};
  const std::string not_genuine =
      "Обновление не установлено: пакет не прошёл проверку подлинности.";
  const std::string failed = gui::toast_with(not_genuine);
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    publish("3.2.13", refusal.package, refusal.tamper);
    ASSERT_TRUE(gui::click(app, "[data-testid=update-check]"));
    ASSERT_TRUE(gui::press(app, "[data-testid=update-popup-close]"));
    ASSERT_EQ(gui::wait_for(app, "!document.querySelector('[data-testid=update-popup]') && " +
                                     status_is("available")),
              true);
    EXPECT_EQ(
        gui::wait_for(app, "document.querySelector('[data-testid=version-badge]')?.dataset.badge"),
        "outdated");
    if (refusal.tamper) screenshot(app, "update-block-available");
    // The earlier refusal's notice was taken by its wait, so the next one is this package's.
    ASSERT_TRUE(gui::click(app, "[data-testid=update-install]"));
    ASSERT_EQ(gui::wait_for(app, failed), true) << app.app_log() << gui::toasts_shown(app);
    EXPECT_EQ(gui::wait_for(app, status_is("available")), true);
    // The block says so as well, with the native reason beneath.
    EXPECT_EQ(
        gui::wait_for(app, gui::text_of("update-failure") + "?.startsWith(" +
                               json(not_genuine + "the package did not verify: ").dump() + ")"),
        true)
        << gui::wait_for(app, gui::text_of("update-failure"));
    if (refusal.tamper) screenshot(app, "update-block-refused-ru");
    EXPECT_EQ(package_requests(), 1u);  // refused after its download, by the checks
    EXPECT_TRUE(app.running());
    expect_unchanged();
  }

  // The signed newer release: the popup's button installs it and the program starts again.
  publish("3.2.13", newer);
  ASSERT_TRUE(gui::click(app, "[data-testid=update-check]"));
  ASSERT_EQ(
      gui::wait_for(app, "document.querySelector('[data-testid=update-popup-title]')?.textContent"),
      "Quarnel 3.2.13");
  ASSERT_EQ(gui::wait_for(app,
                          "[...document.querySelectorAll('[data-testid=update-popup] img')]"
                          ".every((i) => i.complete)"),
            true);
  screenshot(app, "update-popup");
  ASSERT_TRUE(gui::click(app, "[data-testid=update-popup-update]"));
  const fs::path restarted = app.follow_restart();
  EXPECT_EQ(fs::canonical(restarted), fs::canonical(installed / "bin/quarnel"));
  EXPECT_EQ(app.invoke("plugin:app|version"), (json{{"ok", "3.2.13"}}));
  EXPECT_EQ(fakes::read_file(installed / "VERSION"), "3.2.13\n");
  // The replaced folder goes once the new program has started.
  gui::eventually([&] { return fakes::entry_names(opt).size() <= 1; });
  EXPECT_EQ(fakes::entry_names(opt), std::vector<std::string>{"quarnel"});

  // The new program finds itself up to date.
  open_updates_block(app);
  ASSERT_TRUE(gui::click(app, "[data-testid=update-check]"));
  ASSERT_EQ(gui::wait_for(app, status_is("up-to-date")), true) << app.app_log();
  EXPECT_EQ(gui::wait_for(app, "document.querySelector('[data-testid=version-badge]')?.title"),
            "У вас последняя версия");
  screenshot(app, "update-restarted");
}

// The same failures in English: a package that does not verify and one the server refuses to
// give each say what failed, the native reason beneath, and the program stays as it was.
TEST_F(SelfUpdate, AFailedInstallSaysWhatFailedInTheInterfaceLanguage) {
  fakes::write_file(home.launcher_dir() / "settings.json", json{{"onboarding_completed", true},
                                                                {"animations_disabled", true},
                                                                {"check_updates_on_start", false},
                                                                {"interface_language", "en"}}
                                                               .dump());
  const std::string newer =
      fakes::tar_gz_of_folder(release_folder(installed, root / "newer", "3.2.13", "3.2.13"));
  LauncherUnderTest app(home.path(), options());
  open_updates_block(app, "Launcher");
  struct Failure {
    const char* name;
    bool tamper;
    int status;  // the package's answer, 0 for the package itself
    std::string words;
    std::string reason;
  };
  const Failure failures[] = {
      {"tampered", true, 0,
       "The update was not installed: its package did not pass the authenticity check.",
       "the package did not verify: verifying the package signature: "},
      {"forbidden", false, 403,
       "The update was not installed: its package could not be downloaded.",
       "downloading the update: 403 Forbidden for "},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    publish("3.2.13", newer, failure.tamper);
    if (failure.status != 0)
      releases.repository.on_get("/download/package-" + std::to_string(published) + ".tar.gz",
                                 {fakes::Reply::status_only(failure.status)});
    ASSERT_TRUE(gui::click(app, "[data-testid=update-check]"));
    ASSERT_TRUE(gui::press(app, "[data-testid=update-popup-close]"));
    ASSERT_EQ(gui::wait_for(app, "!document.querySelector('[data-testid=update-popup]') && " +
                                     status_is("available")),
              true);
    ASSERT_TRUE(gui::click(app, "[data-testid=update-install]"));
    ASSERT_EQ(gui::wait_for(app, gui::toast_with(failure.words)), true)
        << app.app_log() << gui::toasts_shown(app);
    EXPECT_EQ(gui::wait_for(app, status_is("available")), true);
    EXPECT_EQ(gui::wait_for(app, gui::text_of("update-failure") + "?.startsWith(" +
                                     json(failure.words + failure.reason).dump() + ")"),
              true)
        << gui::wait_for(app, gui::text_of("update-failure"));
    if (failure.tamper) {
      screenshot(app, "update-failure-toast-en", true);
      screenshot(app, "update-block-refused-en");
    }
    EXPECT_TRUE(app.running());
    expect_unchanged();
  }
}

// Closing the window while the package downloads asks first, in the interface's language:
// keeping it open goes on with the download, closing anyway ends the program. What such an end
// leaves of the package is removed at the next start.
TEST_F(SelfUpdate, ClosingTheWindowDuringADownloadAsksFirstAndTheNextStartSweepsItsRest) {
  // A package that takes a minute to arrive: it is still coming while the test closes.
  const std::string slow_package(8 << 20, 'p');
  publish("3.2.13", slow_package);
  fakes::Reply slow = fakes::Reply::ok(slow_package);
  slow.chunk_size = 16 * 1024;
  slow.chunk_delay = std::chrono::milliseconds(100);
  const fs::path updates = home.launcher_dir() / "cache" / "tmp" / "updates";
  struct Language {
    const char* code;
    const char* tab;
    std::string asked;
  };
  const Language languages[] = {
      {"ru", "Лаунчер", "Если закрыть лаунчер сейчас, загрузка обновления прервётся"},
      {"en", "Launcher", "If you close the launcher now, the update's download stops"},
  };
  for (const auto& language : languages) {
    SCOPED_TRACE(language.code);
    fakes::write_file(home.launcher_dir() / "settings.json",
                      json{{"onboarding_completed", true},
                           {"animations_disabled", true},
                           {"check_updates_on_start", false},
                           {"interface_language", language.code}}
                          .dump());
    // What a download of a program that was killed left.
    const fs::path killed = updates / "quarnel-3.2.13.tar.part-999999999-1";
    fakes::write_file(killed, "partial");
    releases.repository.on_get("/download/package-" + std::to_string(published) + ".tar.gz",
                               {slow});
    LauncherUnderTest app(home.path(), options());
    // The page keeps the language the last run showed beside the settings: it is set there too.
    app.run_async("localStorage.setItem('launcher_language', '" + std::string(language.code) +
                  "'); done(true);");
    ASSERT_TRUE(gui::reload_page(app));
    gui::eventually([&] { return !fs::exists(killed); });
    EXPECT_FALSE(fs::exists(killed)) << "swept at start";
    open_updates_block(app, language.tab);
    ASSERT_TRUE(gui::click(app, "[data-testid=update-check]"));
    ASSERT_TRUE(gui::press(app, "[data-testid=update-popup-close]"));
    ASSERT_EQ(gui::wait_for(app, status_is("available")), true);
    ASSERT_TRUE(gui::click(app, "[data-testid=update-install]"));
    ASSERT_EQ(gui::wait_for(app, status_is("downloading")), true) << app.app_log();

    const std::string asked =
        gui::text_of("update-close-confirm") + "?.startsWith(" + json(language.asked).dump() + ")";
    EXPECT_EQ(app.invoke("plugin:window|close"), (json{{"ok", nullptr}}));
    ASSERT_EQ(gui::wait_for(app, asked), true) << app.app_log();
    screenshot(app, std::string("update-close-confirm-") + language.code, true);
    ASSERT_TRUE(gui::press(app, "[data-testid=update-close-keep]"));
    ASSERT_EQ(gui::wait_for(app, "!document.querySelector('[data-testid=update-close-confirm]')"),
              true);
    EXPECT_TRUE(app.running());
    EXPECT_EQ(gui::wait_for(app, status_is("downloading")), true);

    EXPECT_EQ(app.invoke("plugin:window|close"), (json{{"ok", nullptr}}));
    ASSERT_EQ(gui::wait_for(app, asked), true);
    ASSERT_TRUE(gui::press(app, "[data-testid=update-close-anyway]"));
    EXPECT_EQ(app.wait_for_exit(), 0) << app.app_log();
    expect_unchanged();
  }
}

// With automatic install on, a package refused at one start is not fetched again at the next:
// the settings' block says why it was not installed, and the user may still install it.
TEST_F(SelfUpdate, APackageRefusedAtOneStartIsNotFetchedAgainAtTheNext) {
  fakes::write_file(home.launcher_dir() / "settings.json", json{{"onboarding_completed", true},
                                                                {"animations_disabled", true},
                                                                {"check_updates_on_start", true},
                                                                {"auto_install_updates", true}}
                                                               .dump());
  publish("3.2.13",
          fakes::tar_gz_of_folder(release_folder(installed, root / "newer", "3.2.13", "3.2.13")),
          true);
  const std::string not_genuine =
      "Обновление не установлено: пакет не прошёл проверку подлинности.";
  {
    LauncherUnderTest app(home.path(), options());
    ASSERT_EQ(gui::wait_for(app, gui::toast_with(not_genuine)), true)
        << app.app_log() << gui::toasts_shown(app);
    EXPECT_EQ(package_requests(), 1u);
    EXPECT_EQ(app.invoke("plugin:window|close"), (json{{"ok", nullptr}}));
    EXPECT_EQ(app.wait_for_exit(), 0) << app.app_log();
  }
  LauncherUnderTest app(home.path(), options());
  open_updates_block(app);
  ASSERT_EQ(gui::wait_for(app, status_is("available")), true) << app.app_log();
  EXPECT_EQ(gui::wait_for(app, gui::text_of("update-failure") + "?.startsWith(" +
                                   json(not_genuine + "the package did not verify: ").dump() + ")"),
            true)
      << gui::wait_for(app, gui::text_of("update-failure"));
  EXPECT_EQ(gui::wait_for(app, "!!document.querySelector('[data-testid=update-refused-before]')"),
            true);
  // The start-up check has run and offered it, in its popup as an update not installed would be;
  // nothing more was fetched.
  EXPECT_EQ(package_requests(), 1u);
  ASSERT_TRUE(gui::press(app, "[data-testid=update-popup-close]"));
  ASSERT_EQ(gui::wait_for(app, "!document.querySelector('[data-testid=update-popup]')"), true);
  screenshot(app, "update-block-refused-before");
  EXPECT_TRUE(app.running());
  expect_unchanged();
}

}  // namespace
