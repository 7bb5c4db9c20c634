// What the instance's hold keeps whole: a reader of the whole instance (a backup, an export)
// against a rename asked while it reads, from another process or this one, and a new instance
// (a copy, a restored backup) against every other writer from the moment its folder is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/traced_file_changes.hpp"
#include "infra/file_lock.hpp"
#include "infra/zip_reader.hpp"
#include "instance_fixture.hpp"
#include "services/export/export_archive.hpp"
#include "services/game/profile_backups/create_backup.hpp"
#include "services/game/profile_backups/restore_backup.hpp"
#include "services/game/profile_tools/duplicate.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/settings/game_root.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;
using Names = std::vector<std::string>;

// Must stay well above 100, the progress event at which the rename is asked, so that many files
// are still unread at that moment.
constexpr int WORLD_FILES = 1500;
// Written without a line end; the tests add one where they compare it with the tool's printed
// answer.
constexpr const char* BUSY =
    "Не выполнено: сборка сейчас занята другой операцией. Повторите, когда это закончится.";

// Returns the names in archive order. An archive that cannot be opened gives no names, and a read
// error ends the loop just as the end of the archive does, so both show up as too small a count.
Names entries_of(const fs::path& archive) {
  Names names;
  auto reader = infra::ZipReader::open(archive);
  for (auto entry = reader ? reader->next() : std::nullopt; entry && *entry; entry = reader->next())
    names.push_back((*entry)->name);
  return names;
}

// Counts by path inside the archive, which starts at the instance folder, so config.json and the
// rest do not blur the number.
std::size_t world_entries(const Names& names) {
  return static_cast<std::size_t>(std::ranges::count_if(
      names, [](const std::string& n) { return n.starts_with("saves/World/region/"); }));
}

// A world of many small region files, the rename asked once the reader has taken a hundred of
// them.
TEST(InstanceHolds, AReaderHoldsEveryFileItListsWhileARenameIsAsked) {
  fakes::IsolatedHome home;
  // Checked first, so that a tool that was not built is not mistaken for a rename that was
  // refused.
  ASSERT_TRUE(fs::is_regular_file(invoke_tool::tool_path()));
  const std::string id = profiles_test::created_instance("World");
  // The first value() opens the expected, the second the optional; either throws if the instance
  // just created is not found.
  const fs::path folder = profiles::find_instance_dir(id).value().value();
  for (int i = 0; i < WORLD_FILES; ++i)
    fakes::write_file(folder / "saves/World/region" / ("r." + std::to_string(i) + ".mca"), "r");

  // Both ways of renaming answer with a string, "renamed" or the error text, so one comparison
  // serves them both.
  struct Renamer {
    const char* name;
    std::function<std::string()> rename;
  };
  const Renamer from_tool{"another process", [&] {
                            auto answer = invoke_tool::invoke("rename_profile",
                                                              {{"id", id}, {"name", "Moved"}},
                                                              {"--timeout", "60"});
                            return answer.ok ? "renamed" : answer.output;
                          }};
  // The line end is added to match what the tool prints after its error.
  const Renamer from_window{"this process", [&] {
                              auto renamed = profiles::rename_profile(id, "Moved");
                              return renamed ? "renamed" : renamed.error() + "\n";
                            }};
  // progress is the event the reader sends while it works, and read returns the names of the
  // archive's entries, or the error.
  struct Reader {
    const char* name;
    const char* progress;
    std::function<std::expected<Names, std::string>(fakes::RecordingAppHandle&)> read;
  };
  const Reader backup{"a backup", "profile-backup-progress",
                      [&](fakes::RecordingAppHandle& app) -> std::expected<Names, std::string> {
                        auto made = services::game::profile_backups::create_profile_backup(app, id);
                        if (!made) return std::unexpected(made.error());
                        return entries_of(made->path);
                      }};
  const Reader export_zip{
      "an export", "export-progress",
      [&](fakes::RecordingAppHandle& app) -> std::expected<Names, std::string> {
        const fs::path out = home / "export.zip";
        auto done = services::build_export::export_build(
            app,
            {.build_id = id, .selection = {{"."}, {}}, .format = "zip", .out_path = out.string()});
        if (!done) return std::unexpected(done.error());
        return entries_of(out);
      }};
  // The backup meets a rename from both sides, the export one from the other process.
  const std::pair<const Reader*, const Renamer*> cases[] = {
      {&backup, &from_tool}, {&backup, &from_window}, {&export_zip, &from_tool}};
  for (const auto& [reader, renamer] : cases) {
    SCOPED_TRACE(std::string(reader->name) + " beside a rename from " + renamer->name);
    fakes::RecordingAppHandle app;
    int seen = 0;
    std::optional<std::string> renamed;
    // Runs inside the reader's own call, when it sends an event. The reader waits here until the
    // rename has answered, so the request surely falls in the middle of the reading and no timing
    // is involved.
    app.before_emit = [&](std::string_view event) {
      // Events of other names are not counted, as ++seen is reached only after the name matches.
      // The count equals 100 once, so the rename is asked once per case.
      if (event == reader->progress && ++seen == 100) renamed = renamer->rename();
    };
    const auto names = reader->read(app);
    ASSERT_TRUE(names) << names.error();
    // Without this check, a reader that sent fewer than 100 events would get through with nothing
    // tested.
    ASSERT_TRUE(renamed.has_value()) << "the rename was never asked";
    EXPECT_EQ(*renamed, std::string(BUSY) + "\n");
    // Every region file must be in the archive: a rename let through halfway could have cost the
    // reader the rest.
    EXPECT_EQ(world_entries(*names), std::size_t{WORLD_FILES});
    // The instance is still at its old path, so the refused rename had no late effect, and the
    // next case can use the same folder.
    EXPECT_EQ(profiles::find_instance_dir(id).value(), folder);
  }
}

// The lock files of instances other than `except` that another process holds now.
Names held_instance_locks(const fs::path& locks, const std::string& except) {
  Names held;
  // With an error code the iterator does not throw when the lock folder cannot be opened; the loop
  // is then empty and no lock is reported.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(locks, ec)) {
    const std::string name = entry.path().filename().string();
    // The instance being copied or restored from is left out, since a hold on it says nothing
    // about the new one.
    if (!name.starts_with("instance-") || name == "instance-" + except + ".lock") continue;
    // An exclusive lock is refused while anyone else holds the file, so an attempt that works but
    // yields no lock means the file is held. An attempt that ends in an error is not counted.
    auto tried = infra::file_lock::try_lock(entry.path(), infra::file_lock::Kind::exclusive);
    if (tried && !*tried) held.push_back(name);
  }
  return held;
}

// A copy and a restored backup are made under their writer's hold: when the new instance's
// folder is made, its lock is held already, so that no rename, removal or change from another
// process can come between its creation and its filling.
TEST(InstanceHolds, ANewInstanceIsHeldFromItsFolderOn) {
  fakes::IsolatedHome home;
  const std::string id = profiles_test::created_instance("Pack");
  fakes::write_file(profiles::find_instance_dir(id).value().value() / "mods/a.jar", "jar");
  fakes::RecordingAppHandle app;
  auto backup = services::game::profile_backups::create_profile_backup(app, id);
  ASSERT_TRUE(backup) << backup.error();
  const fs::path root = services::game::settings::game_root_dir().value();
  const fs::path instances = services::game::settings::instances_root_dir().value();
  // Results are thrown away here: whether both calls made their instance is checked at the end by
  // counting folders.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a copy", [&] { (void)services::game::profile_tools::duplicate_profile(app, id); }},
      {"a restore", [&] {
         (void)services::game::profile_backups::restore_profile_backup_as_new(app, id, backup->id);
       }}};
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    std::optional<Names> held_at_creation;
    fakes::trace_file_changes(make, [&](const fakes::FileChange& change) {
      // Picks out the successful creation of a folder directly under the instances root. Failed
      // attempts do not match, nor do folders made deeper inside the new instance.
      const bool new_folder = (change.call == "mkdir" || change.call == "mkdirat") &&
                              change.result >= 0 &&
                              fs::path(change.path).parent_path() == instances;
      // Looks at the first such folder alone, at the moment it appears; a lock taken later would
      // not be seen and the test would fail.
      if (new_folder && !held_at_creation)
        held_at_creation = held_instance_locks(root / ".quarnel-locks", id);
      return fakes::TraceStep::go_on;
    });
    // Tells a run that made no folder apart from one that made it without a lock.
    ASSERT_TRUE(held_at_creation.has_value()) << "no instance folder was made";
    // Exactly one: zero would mean a gap between creation and lock in which another process could
    // step in.
    EXPECT_EQ(held_at_creation->size(), 1u) << "the new instance's lock was not held";
  }
  // The original, the copy and the restored backup, so both cases really ran to a new instance and
  // left no further folder behind.
  EXPECT_EQ(fakes::entry_names(instances).size(), 3u);
}

}  // namespace
