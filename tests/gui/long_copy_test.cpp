// A duplicate of a large instance (over 1 GiB) in the real window, in Russian and English: the
// copy runs as a job whose card shows its figures, the window answers the page's calls within
// 200 ms while the copy runs, the card's Cancel stops it, and nothing of the copy is left.
// Screenshots of the card go to the build folder as long-copy-<language>-card.png.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fakes/stalled_file.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace long_copy {
namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

struct LanguageCase {
  const char* code;
  const char* duplicate;  // the menu's item
  const char* total;      // the card's figures name the copy's whole size
  const char* cancelled;  // the notice of the cancelled copy
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

const LanguageCase RUSSIAN = {"ru", "Дублировать", "из 1.0 ГБ", "Копирование сборки отменено"};
const LanguageCase ENGLISH = {"en", "Duplicate", "of 1.0 GB",
                              "The copy of the instance was cancelled"};

// Real blocks, not a sparse file: the copy has a gigabyte to read and write.
void allocated_file(const fs::path& file, off_t size) {
  fs::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << file;
  ASSERT_EQ(::posix_fallocate(fd, 0, size), 0) << file;
  ::close(fd);
}

// The Fabric instance "fab" grown past a gigabyte by a world, with an options.txt.
void add_large_instance(const fs::path& data) {
  gui::add_fabric_instance(data, "mod bytes");
  const fs::path source = data / "game" / "instances" / "fab";
  for (int i = 0; i < 4; ++i)
    allocated_file(source / "saves" / "World" / "region" / ("r." + std::to_string(i) + ".mca"),
                   off_t{256} << 20);
  fakes::write_file(source / "options.txt", "fov:90");
}

// Duplicates "fab" from its card's menu item `item`, and waits until the copy stalls at the file.
bool duplicate_until_stalled(LauncherUnderTest& app, fakes::StalledFile& stalled,
                             const char* item) {
  return gui::click(app, "[data-testid=tab-modpacks]") &&
         gui::open_context_menu(app, "[data-testid=card-fab]") &&
         gui::click_button_text(app, "[role=menu]", item) &&
         stalled.wait_for_reader(std::chrono::seconds(60));
}

class LongCopy : public testing::TestWithParam<LanguageCase> {};

TEST_P(LongCopy, ADuplicateOfALargeInstanceShowsItsCardAndItsCancelLeavesNothing) {
  const LanguageCase language = GetParam();
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), language.code);
  const fs::path instances = home.launcher_dir() / "game" / "instances";
  add_large_instance(home.launcher_dir());
  // The copy stops at this file's opening until the test lets it go: the job is caught running,
  // whatever order the disk lists the files in.
  fakes::StalledFile stalled(instances / "fab" / "options.txt");

  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});
  ASSERT_TRUE(duplicate_until_stalled(app, stalled, language.duplicate)) << app.app_log();

  // The card of the job, with the copy's figures of the whole size, while the copy runs.
  ASSERT_TRUE(seen(app,
                   "(document.querySelector('[data-testid=job-detail]')?.textContent ?? '')"
                   ".includes(" +
                       json(language.total).dump() + ")"))
      << app.run_async("done(document.querySelector('[data-testid=jobs]')?.textContent ?? '')");
  ASSERT_TRUE(
      gui::save_settled_screenshot(app, "long-copy-" + std::string(language.code) + "-card"));
  EXPECT_LT(gui::fastest_round_trip_ms(app), 200.0) << "the window stalls while the copy runs";

  ASSERT_TRUE(gui::click(app, "[data-testid=job-stop]"));
  ASSERT_TRUE(seen(app, "document.querySelector('[data-testid=job-stop]')?.disabled === true"));
  stalled.release();
  EXPECT_TRUE(seen(app, gui::toast_with(language.cancelled))) << gui::toasts_shown(app);
  EXPECT_TRUE(seen(app, "!document.querySelector('[data-testid=job]')"));

  // Nothing of the copy: no listed instance, no folder.
  EXPECT_EQ(gui::invoke_outside(app, "get_profiles").size(), 1u);
  EXPECT_EQ(fakes::entry_names(instances), (std::vector<std::string>{"fab"}));
}

// Closing the window ends a duplicate still running as its cancel does: the next start finds no
// half-made copy among the instances.
TEST(LongCopyAtExit, ClosingTheWindowDuringADuplicateLeavesNoCopy) {
  fakes::IsolatedHome home;
  gui::write_onboarded_home(home.launcher_dir(), "en");
  const fs::path instances = home.launcher_dir() / "game" / "instances";
  add_large_instance(home.launcher_dir());
  fakes::StalledFile stalled(instances / "fab" / "options.txt");

  LauncherUnderTest app(home.path(), {.window_width = 1280, .window_height = 720});
  ASSERT_TRUE(duplicate_until_stalled(app, stalled, ENGLISH.duplicate)) << app.app_log();

  app.run_async("window.__QUARNEL_BRIDGE__.window.getCurrentWindow().close(); done(null);");
  // The copy goes on once the program, its window gone, has cancelled its jobs.
  ASSERT_TRUE(gui::eventually([&] {
    return app.app_log().find("exit: stopping the jobs still running") != std::string::npos;
  })) << app.app_log();
  stalled.release();
  EXPECT_EQ(app.wait_for_exit(), 0);
  EXPECT_EQ(fakes::entry_names(instances), (std::vector<std::string>{"fab"}));
}

INSTANTIATE_TEST_SUITE_P(Languages, LongCopy, testing::Values(RUSSIAN, ENGLISH),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace long_copy
