// The instance dialogs in the real program: the settings dialog from the title bar's instance
// pill (memory saved for the instance, read back outside the window), a backup made and restored
// as a new instance, the screenshots gallery over real image files, and the export dialog.
// Screenshots of each go to the build folder.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "app/instance_lock.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/launcher_under_test.hpp"
#include "gui/page_steps.hpp"
#include "infra/file_lock.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using gui::LauncherUnderTest;
using nlohmann::json;

// A failed ASSERT_TRUE returns from this helper alone: the test counts as failed, but its caller
// carries on with the next step.
void dialogs_shot(LauncherUnderTest& app, const std::string& name) {
  ASSERT_TRUE(gui::save_screenshot(app, name)) << name;
}

// Null and false count as not seen; other values pass, so an expression may yield the element
// itself instead of a boolean. A bare count would pass even at 0, because JSON 0 is not equal to
// JSON false, so counts are compared in the page, as in `length === 2`.
bool dialogs_seen(LauncherUnderTest& app, const std::string& expression) {
  const json value = gui::wait_for(app, expression);
  return !value.is_null() && value != false;
}

// Dumping both arguments as JSON turns them into quoted, escaped script literals. The script
// reports done right after the call, without waiting for the dialog to appear, so callers follow
// it with dialogs_seen.
void dialogs_open(LauncherUnderTest& app, const std::string& kind, const std::string& id) {
  app.run_async("window.__QUARNEL_DIALOGS__.open(" + json(kind).dump() + ", " + json(id).dump() +
                "); done(true);");
}

// A 16:9 picture with a gradient, as the game writes its screenshots.
void dialogs_write_png(const fs::path& path, int shade) {
  const int w = 320, h = 180;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Three bytes per pixel, row after row: the pixel at x = 2, y = 1 starts at (1 * 320 + 2) *
      // 3 = 966.
      auto* p = &pixels[static_cast<std::size_t>((y * w + x) * 3)];
      // Multiplying before dividing keeps the integer steps: at x = 319 red is 40 + 57420 / 320 =
      // 219, while x / w alone would be 0 across the row. Green adds at most 59 to `shade`, so a
      // shade above 196 would wrap around in the byte.
      p[0] = static_cast<unsigned char>(40 + x * 180 / w);
      p[1] = static_cast<unsigned char>(shade + y * 60 / h);
      p[2] = static_cast<unsigned char>(200 - x * 120 / w);
    }
  fs::create_directories(path.parent_path());
  // The last argument is the length of a row in bytes, 320 * 3 = 960, with no padding between
  // rows. The writer returns 0 on failure.
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3));
}

// The steps share one home and one running window, and their order matters: the restore changes
// which instance is selected, and each dialog is closed before the next opens so that selectors on
// `[role=dialog]` find the right one.
TEST(InstanceDialogs, SettingsBackupRestoreScreenshotsAndExport) {
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  // The instance is made and filled outside the window before the launcher starts, so the program
  // finds it complete when it comes up.
  auto made = invoke_tool::invoke("create_profile", {{"name", "Create Above"},
                                                     {"gameVersion", "1.20.1"},
                                                     {"loader", "fabric"},
                                                     {"loaderVersion", "0.15.11"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  const fs::path folder = made.value["directory"].get<std::string>();
  // Two versions of one mod and a jar named for Forge in a Fabric instance are the material for
  // the two conflict cards awaited below. The contents are plain text, so just the file names can
  // tell mod, version and loader.
  fakes::write_file(folder / "mods/sodium-fabric-0.5.3.jar", "old jar");
  fakes::write_file(folder / "mods/sodium-fabric-0.5.8.jar", "new jar");
  fakes::write_file(folder / "mods/jei-1.20.1-forge-15.2.0.jar", "jei");
  fakes::write_file(folder / "config/sodium-options.json", "{}");
  fakes::write_file(folder / "options.txt", "lang:ru_ru\n");
  dialogs_write_png(folder / "screenshots/2024-03-01_12.00.00.png", 60);
  dialogs_write_png(folder / "screenshots/2024-03-02_18.30.00.png", 120);
  ASSERT_TRUE(invoke_tool::invoke("set_selected_profile", {{"id", id}}).ok);

  LauncherUnderTest app(home.path());
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=instance-pill-settings]')"))
      << app.app_log();

  // Settings: the conflict report over the mod files, memory saved for this instance only.
  ASSERT_TRUE(gui::click(app, "[data-testid=instance-pill-settings]"));
  ASSERT_TRUE(
      dialogs_seen(app, "document.querySelectorAll('[data-testid=conflict-card]').length === 2"))
      << app.app_log();
  dialogs_shot(app, "instance-settings");
  // The value goes in through the prototype's setter because a page framework may shadow `value`
  // on the element itself and then see no change when the event arrives. Three values follow each
  // other without a pause, as in a drag, and the last one, 3, is the one that must be saved.
  ASSERT_EQ(
      app.run_async(
          "const input = document.querySelector('[data-testid=memory-slider] input');"
          "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;"
          "for (const gb of ['5', '4', '3']) { set.call(input, gb);"
          " input.dispatchEvent(new Event('input', { bubbles: true })); } done(true);"),
      true);
  // The notice is awaited before the settings are read from outside, since the save runs on its
  // own after the slider's events.
  ASSERT_TRUE(dialogs_seen(app, gui::toast_with("Настройки сборки сохранены."))) << app.app_log();
  auto effective = invoke_tool::invoke("get_effective_settings", {{"profileId", id}});
  ASSERT_TRUE(effective.ok) << effective.output << effective.errors;
  // 3 GB from the slider is 3 * 1024 = 3072 MB.
  EXPECT_EQ(effective.value["ram_mb"], 3072) << effective.output;
  auto launcher_wide = invoke_tool::invoke("get_settings", json::object());
  ASSERT_TRUE(launcher_wide.ok);
  EXPECT_NE(launcher_wide.value["ram_mb"], 3072)
      << "the instance's memory leaked into the launcher";

  ASSERT_TRUE(gui::click(app, "[data-testid=settings-tab-java]"));
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=java-settings]')"))
      << app.app_log();
  dialogs_shot(app, "instance-settings-java");
  ASSERT_TRUE(gui::click(app, "[role=dialog] button[aria-label='Закрыть']"));
  // Waiting for the dialog to leave the page keeps later steps from acting on one that is still
  // closing.
  ASSERT_TRUE(
      dialogs_seen(app, "!document.querySelector('[data-testid=instance-settings-dialog]')"));

  // Backups: make one, restore it as a new instance.
  dialogs_open(app, "backups", id);
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=backups-dialog]')"));
  ASSERT_TRUE(gui::click(app, "[data-testid=backup-create]"));
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=backup-row]')"))
      << app.app_log();
  dialogs_shot(app, "instance-backups");
  ASSERT_TRUE(gui::click(app, "[data-testid=backup-restore]"));
  ASSERT_TRUE(dialogs_seen(app, gui::toast_with("Сборка восстановлена как"))) << app.app_log();
  ASSERT_TRUE(dialogs_seen(app, "!document.querySelector('[data-testid=backups-dialog]')"));
  auto profiles = invoke_tool::invoke("get_profiles", json::object());
  ASSERT_TRUE(profiles.ok);
  ASSERT_EQ(profiles.value.size(), 2u) << profiles.output;
  // No order of the list is assumed: of the two records, the copy is the one whose id is not the
  // original's. The size check above makes both indexes valid.
  const auto restored = profiles.value[0]["id"] == id ? profiles.value[1] : profiles.value[0];
  const fs::path copy = restored["directory"].get<std::string>();
  EXPECT_EQ(fakes::read_file(copy / "mods/sodium-fabric-0.5.8.jar"), "new jar");
  // Restoring also moves the selection to the new instance. The dialogs opened below are therefore
  // given the first instance's id explicitly.
  auto selected = invoke_tool::invoke("get_selected_profile", json::object());
  EXPECT_EQ(selected.value["id"], restored["id"]) << selected.output;

  // Screenshots of the first instance, thumbnails drawn from the files.
  dialogs_open(app, "screenshots", id);
  // With two thumbnails present the expression yields the preview element, or null while there is
  // none; with another count it yields false. Both conditions must therefore hold at the same
  // moment.
  ASSERT_TRUE(
      dialogs_seen(app,
                   "document.querySelectorAll('[data-testid=screenshot-tile] img').length === 2 && "
                   "document.querySelector('[data-testid=screenshot-preview]')"))
      << app.app_log();
  dialogs_shot(app, "instance-screenshots");
  ASSERT_TRUE(gui::click(app, "[role=dialog] button[aria-label='Закрыть']"));
  ASSERT_TRUE(dialogs_seen(app, "!document.querySelector('[data-testid=screenshots-dialog]')"));

  // Export: the dialog over the instance's files.
  dialogs_open(app, "export", id);
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=export-dialog]')"));
  // The dialog and its rows are awaited separately, so a failure shows whether the dialog did not
  // open or its file list stayed empty.
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=export-row]')"));
  dialogs_shot(app, "instance-export");
}

// A backup asked in the window while another process holds the instance as its writer (a copy
// being made of it, say): the dialog says what the backup waits for, its button ends the wait
// with nothing written, and a backup asked once the other has let go is made.
TEST(InstanceDialogs, ABackupSaysWhatItWaitsForAndItsButtonEndsTheWait) {
  fakes::IsolatedHome home;
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}, {"animations_disabled", true}}.dump());
  auto made = invoke_tool::invoke(
      "create_profile", {{"name", "Survival"}, {"gameVersion", "1.20.1"}, {"loader", "vanilla"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  fakes::write_file(fs::path(made.value["directory"].get<std::string>()) / "saves/World/level.dat",
                    "level");
  ASSERT_TRUE(invoke_tool::invoke("set_selected_profile", {{"id", id}}).ok);
  // The path comes from the program's own function, so the test and the launcher contend for the
  // same file. Its folder is created first because the launcher has not run in this home yet.
  const fs::path lock = app::instance_lock::lock_file(home.launcher_dir() / "game", id);
  fs::create_directories(lock.parent_path());
  // Declared as an optional so that the lock can be let go in the middle of the test.
  std::optional<infra::UniqueFd> other;
  auto held = infra::file_lock::lock(lock, infra::file_lock::Kind::exclusive);
  ASSERT_TRUE(held) << held.error();
  // Ownership of the descriptor moves out of `held`, leaving `other` as the one holder; resetting
  // it then closes the descriptor and frees the lock.
  other = std::move(*held);

  LauncherUnderTest app(home.path());
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=instance-pill-settings]')"))
      << app.app_log();
  dialogs_open(app, "backups", id);
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=backups-dialog]')"));
  ASSERT_TRUE(gui::click(app, "[data-testid=backup-create]"));
  EXPECT_EQ(
      gui::wait_for(app, "document.querySelector('[data-testid=job-wait] span')?.textContent"),
      "Ожидание: сборка сейчас занята другой операцией")
      << app.app_log();
  dialogs_shot(app, "instance-backup-waiting");
  ASSERT_TRUE(gui::click(app, "[data-testid=job-wait-cancel]"));
  // The cancelled wait comes back to the page as a failed backup, so the notice joins the
  // failure's prefix with the cancel's reason.
  ASSERT_TRUE(dialogs_seen(
      app, gui::toast_with("Не удалось создать бэкап: Загрузка отменена пользователем")))
      << app.app_log();
  EXPECT_TRUE(dialogs_seen(app, "!document.querySelector('[data-testid=job-wait]')"));
  const fs::path backups = home.launcher_dir() / "game/backups" / id;
  // A missing folder and an empty one both mean nothing was written. Existence is tested first
  // because is_empty throws on a path that does not exist.
  EXPECT_TRUE(!fs::exists(backups) || fs::is_empty(backups));

  // The lock is released before the second click, so this backup can go through. The dialog has
  // stayed open since the cancel, and its create button is used again.
  other.reset();
  ASSERT_TRUE(gui::click(app, "[data-testid=backup-create]"));
  ASSERT_TRUE(dialogs_seen(app, "document.querySelector('[data-testid=backup-row]')"))
      << app.app_log();
  // Exactly one entry shows that the second request made its backup and that the cancelled one
  // added nothing later.
  EXPECT_EQ(fakes::entry_names(backups).size(), 1u);
}

}  // namespace
