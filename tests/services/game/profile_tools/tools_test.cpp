/*
 * Runs the profile tools against real files: duplicating an instance, cleaning it up, listing its
 * worlds, measuring its disk use and reading its settings. The fixture adds one instance, inst,
 * before a test body starts; the body writes further files into it, calls a tool by instance id,
 * then checks both the returned value and what is left on disk. Tests of a copy that fails, is
 * cancelled or is killed look at the entries of the instances root, because a leftover copy would
 * show there as a second folder.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/command_job.hpp"
#include "fakes/file_size_limit.hpp"
#include "fakes/killed_after_change.hpp"
#include "fakes/long_names.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/tiny_device.hpp"
#include "services/game/profile_tools/duplicate.hpp"
#include "services/game/profile_tools/maintenance.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/instance_fixture.hpp"
#include "services/game/runtime/cancel.hpp"

namespace {

namespace fs = std::filesystem;
namespace tools = services::game::profile_tools;
using Targets = std::optional<std::vector<std::string>>;

// Holds the instance that the tests work on. Its folder name and the id in its config are both
// inst, and its display name is Alpha, from which the names of copies are built.
class ProfileTools : public ::testing::Test {
 protected:
  ProfileTools() : folder(instances.add("inst", profiles_test::config_json("inst", "Alpha"))) {}
  // Writes below the current value of folder, so a test that reassigns folder moves later writes
  // too. The default text is one byte long, which matters where sizes are added up.
  void file(const std::string& rel, const std::string& text = "x") {
    fakes::write_file(folder / rel, text);
  }
  // Must stay declared above folder: members are initialised in declaration order, and the
  // initialiser of folder calls add on this one.
  profiles_test::Instances instances;
  fs::path folder;
  fakes::RecordingAppHandle app;
};

TEST_F(ProfileTools, DuplicateCopiesAllButLogsAndCaches) {
  file("mods/a.jar", "jar");
  file("logs/latest.log");
  file("crash-reports/c.txt");
  // A logs folder inside a world is the player's data. The exclusion applies to logs at the top of
  // the instance, so this file has to arrive in the copy.
  file("saves/w/logs/keep.txt", "keep");
  file("settings.json", R"({"ram_mb": 5000})");
  file("icon.png", "png");
  fakes::write_file(folder / "config.json.bak", profiles_test::config_json("inst", "Alpha"));
  // The link leads to the folder in which the copy itself is created. Following it would make the
  // copy take in its own growing target.
  fs::create_directory_symlink(instances.root(), folder / "all-instances");

  auto copy = tools::duplicate_profile(app, "inst");
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->name, "Alpha (копия)");
  EXPECT_NE(copy->id, "inst");
  EXPECT_EQ(copy->play_time_seconds, 0u);
  EXPECT_EQ(copy->last_played_at, std::nullopt);
  const fs::path target = copy->directory;
  EXPECT_EQ(fakes::read_file(target / "mods/a.jar"), "jar");
  EXPECT_EQ(fakes::read_file(target / "saves/w/logs/keep.txt"), "keep");
  EXPECT_EQ(fakes::read_file(target / "settings.json"), R"({"ram_mb": 5000})");
  EXPECT_FALSE(fs::exists(target / "logs"));
  EXPECT_FALSE(fs::exists(target / "crash-reports"));
  // The path has to point into the copy; one kept from the source would break once the source is
  // deleted.
  EXPECT_EQ(copy->icon_path, (target / "icon.png").string());
  // No backup of the config names the source's id, and the copy never walked into itself.
  EXPECT_FALSE(fs::exists(target / "config.json.bak"));
  // The id is read back from disk because the returned summary alone would not show a config that
  // still carries the source's id.
  EXPECT_EQ(services::game::profiles::read_instance_config(target / "config.json")->id, copy->id);
  EXPECT_FALSE(fs::exists(target / "all-instances" / target.filename() / "all-instances"));
  EXPECT_EQ(tools::duplicate_profile(app, "ghost").error(), "Папка сборки не найдена");
}

// An absent word and one of blanks both fall back to the default word, and other words are trimmed
// before they go into the brackets: " Kopie " gives "Alpha (Kopie)", not "Alpha ( Kopie )".
TEST_F(ProfileTools, DuplicateNamesTheCopyWithTheCallersWord) {
  struct Case {
    const char* name;
    std::optional<std::string> word;
    const char* expected;
  };
  for (const Case& c :
       {Case{"absent", std::nullopt, "Alpha (копия)"}, Case{"blank", "  ", "Alpha (копия)"},
        Case{"English", "copy", "Alpha (copy)"},
        Case{"German, spaces around", " Kopie ", "Alpha (Kopie)"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tools::duplicate_name("Alpha", c.word), c.expected);
  }
  // The same word through the whole copy: it has to reach the returned summary and the config on
  // disk alike.
  auto copy = tools::duplicate_profile(app, "inst", "copy");
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->name, "Alpha (copy)");
  EXPECT_EQ(
      services::game::profiles::read_instance_config(fs::path(copy->directory) / "config.json")
          ->name,
      "Alpha (copy)");
}

TEST_F(ProfileTools, DuplicateCopiesNamesAsLongAsTheFileSystemAllows) {
  // Each file holds its own name as text, so a name that was shortened or mixed up during the copy
  // no longer matches its content.
  for (const std::string& name : fakes::longest_file_names()) file("mods/" + name, name);
  auto copy = tools::duplicate_profile(app, "inst");
  ASSERT_TRUE(copy) << copy.error();
  // The loop checks just the files it finds, so a dropped file would go unnoticed without this
  // count.
  std::size_t copied = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(copy->directory) / "mods")) {
    ++copied;
    EXPECT_EQ(fakes::read_file(entry.path()), entry.path().filename().string());
  }
  EXPECT_EQ(copied, fakes::longest_file_names().size());
}

// A copy that cannot be finished, on a full disk, is removed again: only the source is listed.
TEST_F(ProfileTools, ACopyThatCannotFinishLeavesNothing) {
  file("mods/a.jar", "jar");
  // At 512 KiB this is twice the limit set below, so its copy fails partway, while the three-byte
  // jar fits. The failure thus comes with part of the copy possibly written already.
  file("saves/w/region.mca", std::string(512 * 1024, 'r'));
  // Declared outside the block so that the limit is gone before the checks run.
  std::expected<models::profile::InstanceProfileSummary, std::string> copy;
  {
    // No file may grow past 256 KiB, as on a full disk.
    fakes::FileSizeLimit limit(256 * 1024);
    copy = tools::duplicate_profile(app, "inst");
  }
  ASSERT_FALSE(copy);
  EXPECT_TRUE(copy.error().starts_with("Не удалось скопировать ")) << copy.error();
  EXPECT_EQ(fakes::entry_names(instances.root()), (std::vector<std::string>{"inst"}));
}

TEST_F(ProfileTools, ACopyOnAReallyFullDiskLeavesNothing) {
  // The instances root on a 64 KiB disk, the source filling more than half of it.
  fakes::TinyDevice device(instances.root());
  if (!device.mounted) GTEST_SKIP() << "no right to mount a tmpfs here";
  // A disk mounted over the instances root hides what the fixture wrote there, so the instance is
  // added again on the new disk and folder is set to it.
  folder = instances.add("inst", profiles_test::config_json("inst", "Alpha"));
  // 40 KiB fits once on the 64 KiB disk, but source and copy together would need 80 KiB.
  file("saves/w/region.mca", std::string(40 * 1024, 'r'));
  auto copy = tools::duplicate_profile(app, "inst");
  ASSERT_FALSE(copy);
  EXPECT_TRUE(copy.error().starts_with("Не удалось скопировать ")) << copy.error();
  EXPECT_EQ(fakes::entry_names(instances.root()), (std::vector<std::string>{"inst"}));
}

// The copy adds up what it copies before it begins and tells the page its figures, the last
// with everything done; a cancel of its job stops it and removes the copy, so nothing is listed
// but the source.
TEST_F(ProfileTools, ADuplicateTellsItsProgressAndItsCancelLeavesNothing) {
  file("mods/a.jar", std::string(3 << 20, 'a'));
  file("saves/w/region.mca", std::string(20 << 20, 'r'));
  file("logs/latest.log", "left out");
  // Turns the events recorded so far into JSON, in the order they were emitted, so that front and
  // back below are the first and last figures.
  const auto progress = [&] {
    std::vector<nlohmann::json> figures;
    for (const auto& e : app.events_named("copy-progress"))
      figures.push_back(nlohmann::json::parse(e.payload));
    return figures;
  };
  {
    // The job lives for the length of the copy; the block ends it before the figures are read.
    fakes::CommandJob job;
    auto copy = tools::duplicate_profile(app, "inst");
    ASSERT_TRUE(copy) << copy.error();
  }
  auto figures = progress();
  // At least an opening figure with nothing done and a closing one with everything done.
  ASSERT_GE(figures.size(), 2u);
  // 3 MiB and 20 MiB make 24117248 bytes in two files. The log is left out of the totals, and so
  // is config.json, since counting either would raise files_total above 2.
  const std::uint64_t bytes = (3 << 20) + (20 << 20);
  for (const auto& f : figures) {
    EXPECT_EQ(f["job"], "duplicate");
    EXPECT_EQ(f["subject"], "inst");
    EXPECT_EQ(f["bytes_total"], bytes);
    EXPECT_EQ(f["files_total"], 2);
  }
  EXPECT_EQ(figures.front()["bytes_done"], 0);
  EXPECT_EQ(figures.back()["bytes_done"], bytes);
  EXPECT_EQ(figures.back()["files_done"], 2);
  const auto listed = fakes::entry_names(instances.root());
  ASSERT_EQ(listed.size(), 2u);
  // Removes the first copy, whichever place its name takes in the listing, so that the check after
  // the cancelled run can expect inst alone.
  fs::remove_all(instances.root() / (listed[0] == "inst" ? listed[1] : listed[0]));

  // Cancelled as its first figure comes, before a byte is copied.
  fakes::RecordingAppHandle cancelling;
  // The hook cancels from inside the copy's own progress report, which fixes the moment of the
  // cancel without threads or waiting.
  cancelling.before_emit = [](std::string_view event) {
    if (event == "copy-progress") services::game::runtime::cancel_running_jobs();
  };
  std::expected<models::profile::InstanceProfileSummary, std::string> cancelled;
  {
    // The copy needs a running job here, as that is what the hook cancels.
    fakes::CommandJob job;
    cancelled = tools::duplicate_profile(cancelling, "inst");
  }
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), infra::COPY_CANCELLED);
  EXPECT_EQ(fakes::entry_names(instances.root()), (std::vector<std::string>{"inst"}));
}

// Killed at any point of a copy, the launcher leaves at most a copy with an id of its own: never
// a second folder that claims the source's id, where deleting "the broken one" by id could
// delete the source.
TEST_F(ProfileTools, ACopyCutShortNeverClaimsTheSourcesId) {
  file("mods/a.jar", "jar");
  file("settings.json", R"({"ram_mb": 5000})");
  file("icon.png", "png");
  fakes::write_file(folder / "config.json.bak", profiles_test::config_json("inst", "Alpha"));
  // Looks at the backup as well as the config, because a folder with just config.json.bak still
  // counts as an instance.
  const auto claims_source_id = [](const fs::path& instance) {
    for (const char* name : {"config.json", "config.json.bak"}) {
      std::error_code ec;
      if (!fs::is_regular_file(instance / name, ec)) continue;
      // With exceptions turned off, text cut off in the middle parses to a discarded value, which
      // is not an object, so a half-written config claims no id.
      const auto parsed = nlohmann::json::parse(fakes::read_file(instance / name), nullptr, false);
      if (parsed.is_object() && parsed.value("id", "") == "inst") return true;
    }
    return false;
  };
  // Each round lets the copy get one change further before it is killed: after change 1, then 2,
  // and so on, until a run finishes by itself. This covers the state after each step without
  // naming the steps.
  for (int change = 1;; ++change) {
    // Bounds the loop in case no run ever reports that it finished.
    ASSERT_LT(change, 5000) << "the copy never finished";
    const auto end = fakes::run_killed_after_change(
        change, [&] { (void)tools::duplicate_profile(app, "inst"); });
    std::vector<std::string> claiming;
    for (const std::string& name : fakes::entry_names(instances.root()))
      if (claims_source_id(instances.root() / name)) claiming.push_back(name);
    // Exactly inst is expected, so this also fails if the source lost its own config.
    ASSERT_EQ(claiming, (std::vector<std::string>{"inst"})) << "killed after change " << change;
    // Clears leftovers so that the next round starts from the source alone.
    for (const std::string& name : fakes::entry_names(instances.root()))
      if (name != "inst") fs::remove_all(instances.root() / name);
    // Tested last, so the run that finished goes through the same check as the killed ones.
    if (end == fakes::TracedEnd::finished) break;
  }
}

// No list means the default targets, while an empty list means nothing at all. Names must match
// exactly: LOGS, a trailing backslash, a climbing path and folders such as saves are passed over
// without an error.
TEST_F(ProfileTools, CleanupRemovesOnlyAllowedTargets) {
  struct Case {
    const char* name;
    Targets targets;
    std::uint64_t freed;
    std::vector<std::string> removed;
  } cases[] = {
      {"defaults", std::nullopt, 9, {"logs", ".fabric/remappedJars"}},
      {"upper case as typed", std::vector<std::string>{"LOGS"}, 0, {}},
      {"climbing and other folders",
       std::vector<std::string>{"..\\logs", "saves", "mods", "logs\\"},
       0,
       {}},
      {"fabric twice",
       std::vector<std::string>{".fabric/remappedJars", ".fabric"},
       7,
       {".fabric/remappedJars", ".fabric"}},
      {"nothing", std::vector<std::string>{}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since the case before may have deleted them.
    file("logs/latest.log", "12345");
    file("saves/w/level.dat");
    file("mods/m.jar");
    file(".fabric/remappedJars/r.jar", "1234");
    file(".fabric/other", "123");
    auto result = tools::cleanup_profile("inst", c.targets);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->freed_bytes, c.freed);
    EXPECT_EQ(result->removed, c.removed);
    EXPECT_TRUE(fs::exists(folder / "saves/w/level.dat"));
    EXPECT_TRUE(fs::exists(folder / "mods/m.jar"));
  }
  // A target without any bytes in it is deleted but not reported as removed.
  fs::create_directories(folder / "logs");
  fs::remove_all(folder / "logs/latest.log");
  auto empty = tools::cleanup_profile("inst", std::vector<std::string>{"logs"});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->removed.empty());
  EXPECT_FALSE(fs::exists(folder / "logs"));
}

// Logs kept elsewhere through a link (on another disk, say): the link goes, what it points to
// stays and is not counted as freed; a target behind a linked folder is left alone.
TEST_F(ProfileTools, CleanupOfALinkRemovesTheLinkAndCountsNothing) {
  const fs::path elsewhere = instances.home / "elsewhere";
  fakes::write_file(elsewhere / "logs/latest.log", std::string(5000, 'l'));
  fakes::write_file(elsewhere / "fabric/remappedJars/r.jar", std::string(700, 'r'));
  fs::create_directory_symlink(elsewhere / "logs", folder / "logs");
  // Here .fabric itself is the link, so the default target .fabric/remappedJars would be reached
  // only through it.
  fs::create_directory_symlink(elsewhere / "fabric", folder / ".fabric");
  auto result = tools::cleanup_profile("inst", std::nullopt);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->freed_bytes, 0u);
  EXPECT_TRUE(result->removed.empty());
  // symlink_status looks at the link itself; a plain exists would follow it and could not tell a
  // dangling link from a removed one.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "logs")));
  EXPECT_EQ(fs::file_size(elsewhere / "logs/latest.log"), 5000u);
  EXPECT_EQ(fs::file_size(elsewhere / "fabric/remappedJars/r.jar"), 700u);
}

// Newest first, with equal times ordered by name. A profile without saves and an unknown id both
// give an empty list, not an error.
TEST_F(ProfileTools, WorldsByLastPlayedThenName) {
  EXPECT_TRUE(tools::list_profile_worlds("inst")->empty());
  EXPECT_TRUE(tools::list_profile_worlds("ghost")->empty());
  // Turns Unix seconds into the file clock, whose epoch may differ.
  const auto at = [](std::int64_t secs) {
    return fs::file_time_type::clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(secs)));
  };
  for (const char* w : {"b", "A", "c"}) fs::create_directories(folder / "saves" / w);
  fs::create_directories(folder / "saves/.hidden");
  file("saves/b/level.dat");
  file("saves/A/session.lock");
  // Worlds b and A tie at 100 through level.dat and session.lock, so the name decides. World c has
  // neither file and takes the time of its folder, 50. The hidden folder is not listed.
  fs::last_write_time(folder / "saves/b/level.dat", at(100));
  fs::last_write_time(folder / "saves/A/session.lock", at(100));
  fs::last_write_time(folder / "saves/c", at(50));
  auto worlds = tools::list_profile_worlds("inst");
  ASSERT_TRUE(worlds) << worlds.error();
  ASSERT_EQ(worlds->size(), 3u);
  EXPECT_EQ((*worlds)[0].name, "A");
  EXPECT_EQ((*worlds)[1].name, "b");
  EXPECT_EQ((*worlds)[2].name, "c");
  EXPECT_EQ((*worlds)[2].last_played, 50u);
}

TEST_F(ProfileTools, DiskUsageWithTheRestAsOther) {
  file("mods/a.jar", "0123456789");
  // A fixed length of 3 bytes keeps the sums independent of the config's text: 10 for the mod, 3
  // here and 2 for top.txt make 15, of which 5 fall under other.
  fs::resize_file(folder / "config.json", 3);
  file("top.txt", "ab");
  auto usage = tools::get_profile_disk_usage("inst");
  ASSERT_TRUE(usage) << usage.error();
  EXPECT_EQ(usage->total_bytes, 15u);
  ASSERT_EQ(usage->folders.size(), 2u);
  EXPECT_EQ(usage->folders[0].id, "mods");
  EXPECT_EQ(usage->folders[0].file_count, 1u);
  EXPECT_EQ(usage->folders[1].id, "other");
  EXPECT_EQ(usage->folders[1].size_bytes, 5u);
  EXPECT_EQ(usage->folders[1].file_count, 2u) << "config.json and top.txt, not the mod";
}

// A missing settings.json reads as all values unset, whereas a value of the wrong type is an
// error. Comparing the written text also pins the key names and their order.
TEST_F(ProfileTools, InstanceSettings) {
  auto none = tools::get_profile_instance_settings("inst");
  ASSERT_TRUE(none);
  EXPECT_EQ(::json::write_compact(*none),
            R"({"ram_mb":null,"jvm_args":null,"java_settings":null,"resolution_width":null,)"
            R"("resolution_height":null,"show_console_on_launch":null,)"
            R"("close_launcher_on_game_start":null,"check_game_processes":null})");
  file("settings.json", R"({"ram_mb": "lots"})");
  EXPECT_TRUE(tools::get_profile_instance_settings("inst").error().starts_with(
      "Ошибка разбора settings.json: "));
}

}  // namespace
