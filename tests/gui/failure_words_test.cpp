// Failures that say why, in the real window, in Russian and English: the version list says that
// it retries while its service gets another attempt, and its failure leads with the page's own
// words, the native reason beneath; a failed Modrinth search says that the search failed (not
// that a file did not download), a failed CurseForge search likewise with the native reason
// beneath, and so does a failed Ely.by sign-in. Screenshots of each at 1280 × 720 and 960 × 600
// go to the build folder as words-<language>-<what>-<width>.png. A version list that did not load
// comes back through the retry beside its picker, or by itself when the play screen shows again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "fakes/fake_server.hpp"
#include "fakes/loopback_port.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace failure_words {
namespace {

using gui::LauncherUnderTest;
using gui::query;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* retrying;         // the version picker while its list is tried again
  const char* list_failed;      // the failed list's own words
  const char* list_not_loaded;  // the picker once the list failed
  const char* modrinth_failed;
  const char* curseforge_failed;
  const char* ely_failed;
  const char* loaders_retrying;  // the loader version picker while its list is tried again
  const char* loaders_failed;
  const char* change_failed;  // a version change whose install failed
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {"ru",
                              "Нет связи, повторяем…",
                              "Не удалось загрузить список версий.",
                              "Версии не загрузились",
                              "Поиск на Modrinth не удался.",
                              "Поиск на CurseForge не удался.",
                              "Не удалось войти через Ely.by.",
                              "Нет связи, повторяем…",
                              "Не удалось загрузить версии загрузчика.",
                              "Не удалось изменить версию сборки."};
const LanguageCase ENGLISH = {"en",
                              "No connection, retrying…",
                              "Failed to load the versions list.",
                              "Versions did not load",
                              "Modrinth search failed.",
                              "CurseForge search failed.",
                              "Failed to sign in with Ely.by.",
                              "No connection, retrying…",
                              "Failed to load loader versions.",
                              "Failed to change profile version."};

constexpr const char* MANIFEST = "/mc/game/version_manifest_v2.json";

// A shown toast that leads with `text` and has `detail` beneath it, as its own line.
std::string toast_leading(const std::string& text, const std::string& detail) {
  return "[...document.querySelectorAll('[data-testid=toast]')].some((t) => { const d ="
         " t.querySelector('[data-testid=message-detail]'); return !!d &&"
         " d.previousElementSibling?.textContent === " +
         json(text).dump() + " && d.textContent.includes(" + json(detail).dump() + "); })";
}

// A version manifest that lists the one release `id`.
json one_release_manifest(const fakes::FakeServer& server, const std::string& id) {
  return {{"latest", {{"release", id}}},
          {"versions", json::array({{{"id", id},
                                     {"type", "release"},
                                     {"url", server.url("/v.json")},
                                     {"releaseTime", "2024-01-01T00:00:00+00:00"}}})}};
}

// Both window sizes, each picture taken once the page has settled at it.
void shots(LauncherUnderTest& app, const std::string& language, const std::string& what) {
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{960, 600}}) {
    ASSERT_TRUE(gui::resize_window(app, width, height)) << width << "x" << height;
    ASSERT_TRUE(gui::save_settled_screenshot(
        app, "words-" + language + "-" + what + "-" + std::to_string(width)));
  }
}

// A toast lives a few seconds: it is pictured at once where it shows, then put away (a press
// on it), so that what lies under it shows in the pictures that follow.
void toast_shot(LauncherUnderTest& app, const std::string& language, const std::string& what) {
  ASSERT_TRUE(gui::save_screenshot(app, "words-" + language + "-" + what + "-toast"));
  app.run_async(
      "document.querySelectorAll('[data-testid=toast]').forEach((t) => t.click());"
      " done(true)");
  ASSERT_TRUE(seen(app, "!document.querySelector('[data-testid=toast]')"));
}

// The toast, and the notification centre, which keeps it with the reason beneath as well, at
// both sizes.
void failure_shots(LauncherUnderTest& app, const std::string& language, const std::string& what) {
  ASSERT_NO_FATAL_FAILURE(toast_shot(app, language, what));
  ASSERT_TRUE(gui::click(app, "[data-testid=notification-bell]"));
  EXPECT_TRUE(seen(app,
                   "!!document.querySelector('[data-testid=notification-centre]"
                   " [data-testid=message-detail]')"));
  ASSERT_NO_FATAL_FAILURE(shots(app, language, what));
  ASSERT_TRUE(gui::click(app, "[data-testid=notification-bell]"));
}

class FailureWords : public testing::TestWithParam<LanguageCase> {};

TEST_P(FailureWords, RetriesAndFailuresSayWhatFailedInThePagesWordsWithTheReasonBeneath) {
  const LanguageCase& lang = GetParam();
  // The version manifest: no answer at first (a busy service), then one that keeps the second
  // attempt until the test has seen the retry, and refuses it.
  fakes::FakeServer versions;
  std::atomic<int> asked{0};
  std::promise<void> refuse;
  const std::shared_future<void> refused = refuse.get_future().share();
  versions.on("GET", MANIFEST, [&asked, refused](const fakes::RecordedRequest&) {
    if (asked++ == 0) return fakes::Reply::status_only(503, "busy");
    refused.wait_for(std::chrono::minutes(1));
    return fakes::Reply::status_only(403, "forbidden");
  });
  fakes::ModrinthFake modrinth;
  modrinth.answer_search(
      {{"mod", json::array({fakes::ModrinthFake::search_hit("SOD", "Sodium", "mod")})}}, "broken");
  modrinth.answer_tags(json::array(), {{{"version", "1.20.1"}, {"version_type", "release"}}});
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), lang.code);
  // The Ely.by sign-in listens on a port of the test's own: window tests run side by side.
  const std::string ely_port = std::to_string(fakes::reserve_loopback_port());
  LauncherUnderTest app(home.path(), {.env = {{"QUARNEL_MOJANG_META_URL", versions.base_url()},
                                              {"QUARNEL_ELY_CALLBACK_PORT", ely_port},
                                              {"BROWSER", "/bin/true"}},
                                      .window_width = 1280,
                                      .window_height = 720});

  // The version list while its service gets another attempt, and once it failed.
  const std::string picker = gui::text_of("version-picker");
  EXPECT_TRUE(seen(app, picker + "?.includes(" + json(lang.retrying).dump() + ")"))
      << gui::wait_for(app, picker) << app.app_log();
  ASSERT_NO_FATAL_FAILURE(shots(app, lang.code, "versions-retrying"));
  refuse.set_value();
  EXPECT_TRUE(seen(app, toast_leading(lang.list_failed, "Ошибка загрузки манифеста версий:")))
      << gui::toasts_shown(app);
  ASSERT_NO_FATAL_FAILURE(failure_shots(app, lang.code, "versions-failed"));
  EXPECT_TRUE(seen(app, picker + "?.includes(" + json(lang.list_not_loaded).dump() + ")"))
      << gui::wait_for(app, picker);

  // A Modrinth search that fails, then CurseForge, whose API server cannot be reached.
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-mods]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=mods-card][data-key=SOD]"))) << app.app_log();
  ASSERT_TRUE(gui::fill(app, "[data-testid=mods-search]", "broken"));
  const std::string box = query("[data-testid=mods-error]");
  // The box above the list leads with `text`, with a reason beneath that holds `detail`.
  const auto box_says = [&](const std::string& text, const std::string& detail) {
    const std::string reason = box + "?.querySelector('[data-testid=message-detail]')";
    return "!!" + reason + " && " + reason +
           ".previousElementSibling?.textContent === " + json(text).dump() + " && " + reason +
           ".textContent.trim().length > 0 && " + reason + ".textContent.includes(" +
           json(detail).dump() + ")";
  };
  EXPECT_TRUE(seen(app, box_says(lang.modrinth_failed, "Modrinth HTTP 500")))
      << gui::wait_for(app, box + "?.textContent") << gui::toasts_shown(app);
  EXPECT_TRUE(seen(app, toast_leading(lang.modrinth_failed, "Modrinth HTTP 500")))
      << gui::toasts_shown(app);
  ASSERT_NO_FATAL_FAILURE(toast_shot(app, lang.code, "modrinth-failed"));
  ASSERT_NO_FATAL_FAILURE(shots(app, lang.code, "modrinth-failed"));
  ASSERT_TRUE(gui::click(app, "[data-testid=mods-provider] [data-value=curseforge]"));
  EXPECT_TRUE(seen(app, box_says(lang.curseforge_failed, "")))
      << gui::wait_for(app, box + "?.textContent") << gui::toasts_shown(app);
  ASSERT_NO_FATAL_FAILURE(toast_shot(app, lang.code, "curseforge-failed"));
  ASSERT_NO_FATAL_FAILURE(shots(app, lang.code, "curseforge-failed"));

  // An Ely.by sign-in that the native side reports as failed.
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-accounts]"));
  ASSERT_TRUE(gui::click(app, "[data-testid=ely-button]"));
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=ely-sign-in-box]"))) << app.app_log();
  ASSERT_EQ(app.invoke("plugin:event|emit", {{"event", "ely-login-failed"},
                                             {"payload", "Таймаут ожидания ответа Ely.by"}}),
            (json{{"ok", nullptr}}));
  EXPECT_TRUE(seen(app, toast_leading(lang.ely_failed, "Таймаут ожидания ответа Ely.by")))
      << gui::toasts_shown(app);
  ASSERT_NO_FATAL_FAILURE(failure_shots(app, lang.code, "ely-failed"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FailureWords, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

class VersionListBack : public testing::TestWithParam<LanguageCase> {};

// A version list that did not load offers a retry beside the picker, which asks the service
// again, and is asked for by itself when the play screen is shown again; once the service
// answers, the picker has its versions back without a change of loader.
TEST_P(VersionListBack, ARetryBesideThePickerAndAnotherLookBringTheListBack) {
  const LanguageCase& lang = GetParam();
  fakes::FakeServer versions;
  std::atomic<int> asked{0};
  std::atomic<bool> answers{false};
  const json manifest = one_release_manifest(versions, "1.0");
  versions.on("GET", MANIFEST, [&](const fakes::RecordedRequest&) {
    ++asked;
    return answers ? fakes::Reply::ok(manifest.dump())
                   : fakes::Reply::status_only(403, "forbidden");
  });
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), lang.code);
  LauncherUnderTest app(home.path(), {.env = {{"QUARNEL_MOJANG_META_URL", versions.base_url()}},
                                      .window_width = 1280,
                                      .window_height = 720});
  const std::string picker = gui::text_of("version-picker");
  const std::string failed = picker + "?.includes(" + json(lang.list_not_loaded).dump() + ")";
  ASSERT_TRUE(seen(app, failed)) << gui::wait_for(app, picker) << app.app_log();
  ASSERT_TRUE(seen(app, "!!" + query("[data-testid=version-retry]")));
  app.run_async(
      "document.querySelectorAll('[data-testid=toast]').forEach((t) => t.click()); done(true)");
  ASSERT_NO_FATAL_FAILURE(shots(app, lang.code, "versions-retry"));

  // The retry asks the service again; while it refuses, the picker says so again.
  const int first = asked;
  ASSERT_TRUE(gui::click(app, "[data-testid=version-retry]"));
  EXPECT_TRUE(gui::eventually([&] { return asked > first; })) << asked;
  ASSERT_TRUE(seen(app, failed + " && !!" + query("[data-testid=version-retry]")));

  // Another look at the play screen asks by itself, and brings the list once the service
  // answers.
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-settings]"));
  ASSERT_TRUE(seen(app, "!" + query("[data-testid=version-picker]")));
  answers = true;
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-play]"));
  EXPECT_TRUE(seen(app, picker + "?.includes('1.0')")) << gui::wait_for(app, picker);
  EXPECT_TRUE(seen(app, "!" + query("[data-testid=version-retry]")));
  ASSERT_NO_FATAL_FAILURE(shots(app, lang.code, "versions-back"));
}

class LoaderListFails : public testing::TestWithParam<LanguageCase> {};

// A Fabric loader list that its service refuses says that it retries while it does, in place of
// loading, and its failure leads with the page's words, the native reason beneath.
TEST_P(LoaderListFails, TheLoaderPickerSaysItRetriesAndTheFailureSaysWhy) {
  const LanguageCase& lang = GetParam();
  fakes::FakeServer services;
  const json manifest = one_release_manifest(services, "1.20.1");
  services.on_get(MANIFEST, {fakes::Reply::ok(manifest.dump())});
  // Busy while the test watches the picker say it retries, then a refusal that ends the tries at
  // once, so the failure comes without the whole schedule of waits.
  std::atomic<bool> refuse{false};
  services.on("GET", "/v2/versions/loader/1.20.1", [&refuse](const fakes::RecordedRequest&) {
    return refuse ? fakes::Reply::status_only(403, R"({"error": "no loader"})")
                  : fakes::Reply::status_only(503, "busy");
  });
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), lang.code);
  LauncherUnderTest app(home.path(), {.env = {{"QUARNEL_MOJANG_META_URL", services.base_url()},
                                              {"QUARNEL_FABRIC_META_URL", services.base_url()}},
                                      .window_width = 1280,
                                      .window_height = 720});
  ASSERT_TRUE(gui::click(app, "[data-testid=tab-modpacks]")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=open-create]")) << app.app_log();
  ASSERT_TRUE(gui::choose_option(app, "create-game-version", "1.20.1")) << app.app_log();
  ASSERT_TRUE(gui::press(app, "[data-testid=loader-fabric]"));
  const std::string picker = gui::text_of("create-loader-version");
  EXPECT_TRUE(seen(app, picker + "?.includes(" + json(lang.loaders_retrying).dump() + ")"))
      << gui::wait_for(app, picker);
  ASSERT_NO_FATAL_FAILURE(shots(app, lang.code, "loaders-retrying"));
  refuse = true;
  EXPECT_TRUE(
      seen(app, toast_leading(lang.loaders_failed, "Ошибка запроса списка Fabric: HTTP 403")))
      << gui::toasts_shown(app);
  ASSERT_NO_FATAL_FAILURE(toast_shot(app, lang.code, "loaders-failed"));
}

class VersionChangeFails : public testing::TestWithParam<LanguageCase> {};

// A version change whose version the service does not serve says that the change failed, in the
// interface's language, with the native reason beneath.
TEST_P(VersionChangeFails, TheNoticeLeadsWithThePagesWordsAndTheReasonBeneath) {
  const LanguageCase& lang = GetParam();
  fakes::FakeServer services;
  json manifest = one_release_manifest(services, "1.0");
  manifest["versions"].push_back({{"id", "1.1"},
                                  {"type", "release"},
                                  {"url", services.url("/missing.json")},
                                  {"releaseTime", "2024-02-01T00:00:00+00:00"}});
  services.on_get(MANIFEST, {fakes::Reply::ok(manifest.dump())});
  // Gone for good: the install fails at its first request, without the retries a 404 gets.
  services.on("GET", "/missing.json",
              [](const fakes::RecordedRequest&) { return fakes::Reply::status_only(410, "gone"); });
  fakes::IsolatedHome home;
  const auto data = home.launcher_dir();
  gui::write_onboarded_home(data, lang.code);
  gui::add_selected_vanilla_instance(data, {"1.0"});
  LauncherUnderTest app(home.path(), {.env = {{"QUARNEL_MOJANG_META_URL", services.base_url()}},
                                      .window_width = 1280,
                                      .window_height = 720});
  ASSERT_TRUE(gui::click(app, "[data-testid=instance-pill-settings]")) << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=change-version-open]"));
  ASSERT_TRUE(gui::choose_option(app, "change-version-game", "1.1")) << app.app_log();
  ASSERT_TRUE(gui::click(app, "[data-testid=change-version-confirm]"));
  EXPECT_TRUE(seen(app, toast_leading(lang.change_failed, "410")))
      << gui::toasts_shown(app) << app.app_log();
  ASSERT_NO_FATAL_FAILURE(toast_shot(app, lang.code, "version-change-failed"));
}

INSTANTIATE_TEST_SUITE_P(Languages, VersionChangeFails, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

INSTANTIATE_TEST_SUITE_P(Languages, LoaderListFails, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

INSTANTIATE_TEST_SUITE_P(Languages, VersionListBack, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace failure_words
