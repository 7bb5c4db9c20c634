// A backup of an instance of more than a gigabyte, in the real window: its job card shows how far
// it is, the backups dialog closes while it runs, the window answers at once meanwhile, and the
// card's stop ends the backup with no archive left. Screenshots of the dialog and of the card go
// to the build folder as backup-job-<what>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "gui/game_home.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "tools/invoke_tool.hpp"

// Named, so that its helpers keep to themselves when the window tests are compiled together.
namespace backup_job {
namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using gui::seen;
using nlohmann::json;

// `count` files of 64 MiB of noise under `folder`, written fast: one block of noise, repeated.
// Deflate looks back 32 KiB only, so the archive cannot shrink them, as with a world's regions.
void write_noise_files(const fs::path& folder, int count) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block((16u << 20) / sizeof(std::uint64_t));
  for (auto& word : block) word = random();
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    std::ofstream out(folder / ("r." + std::to_string(i) + ".0.mca"), std::ios::binary);
    for (int part = 0; part < 4; ++part)
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
    ASSERT_TRUE(out.good());
  }
}

const std::string CARD_PERCENT =
    "document.querySelector('[data-testid=jobs] [data-testid=job-percent]')?.textContent";

struct LanguageCase {
  const char* code;
  const char* stopped;  // the notice of a backup its stop ended
};
void PrintTo(const LanguageCase& language, std::ostream* out) { *out << language.code; }

class BackupJob : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(BackupJob, AGigabyteBackupShowsOnItsCardAndItsStopLeavesNoArchive) {
  const LanguageCase& language = GetParam();
  fakes::IsolatedHome home;
  const fs::path data = home.launcher_dir();
  gui::write_onboarded_home(data, language.code);
  auto made = invoke_tool::invoke(
      "create_profile", {{"name", "Big World"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  // 1 GiB in 16 files.
  write_noise_files(fs::path(made.value["directory"].get<std::string>()) / "saves/World/region",
                    16);
  LauncherUnderTest app(home.path());
  ASSERT_TRUE(seen(app, "window.__QUARNEL_DIALOGS__")) << app.app_log();
  app.run_async("window.__QUARNEL_DIALOGS__.open('backups', " + json(id).dump() + "); done(true);");
  gui::press_id(app, "backup-create");

  // Its figures come to the dialog and to its job card while it runs.
  ASSERT_TRUE(seen(app,
                   "document.querySelector('[data-testid=backup-percent]')?.textContent"
                   ".endsWith('%')"))
      << app.app_log();
  ASSERT_TRUE(
      gui::save_settled_screenshot(app, std::string("backup-job-") + language.code + "-dialog"));
  // Escape closes the dialog while it runs; the card carries the backup.
  ASSERT_TRUE(app.press_keys({gui::keys::escape}));
  ASSERT_TRUE(seen(app, "!document.querySelector('[data-testid=backups-dialog]')"));
  ASSERT_TRUE(seen(app, CARD_PERCENT + "?.endsWith('%')")) << app.app_log();
  const std::string first = gui::wait_for(app, CARD_PERCENT).get<std::string>();
  ASSERT_TRUE(seen(app, CARD_PERCENT + " !== " + json(first).dump()))
      << "the card stood at " << first;
  ASSERT_TRUE(
      gui::save_settled_screenshot(app, std::string("backup-job-") + language.code + "-card"));

  // The window's own thread is free while the backup writes.
  EXPECT_LT(gui::fastest_round_trip_ms(app), 200.0);

  const std::string at_stop = gui::wait_for(app, CARD_PERCENT).get<std::string>();
  EXPECT_NE(at_stop, "100%") << "the backup ended before its stop";
  gui::press_id(app, "job-stop");
  ASSERT_TRUE(seen(app, gui::toast_with(language.stopped)))
      << gui::toasts_shown(app) << app.app_log();
  EXPECT_TRUE(seen(app, "!document.querySelector('[data-testid=jobs]')"));
  const fs::path backups = data / "game/backups" / id;
  EXPECT_TRUE(!fs::exists(backups) || fs::is_empty(backups)) << fakes::entry_names(backups).size();
  const auto listed = gui::invoke_outside(app, "list_profile_backups", {{"profileId", id}});
  EXPECT_EQ(listed, json::array());
}

INSTANTIATE_TEST_SUITE_P(Languages, BackupJob,
                         ::testing::Values(LanguageCase{"ru", "Бэкап остановлен."},
                                           LanguageCase{"en", "Backup stopped."}),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace backup_job
