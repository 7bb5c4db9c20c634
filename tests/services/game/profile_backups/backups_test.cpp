/*
 * Exercises profile backups from end to end on real files: an instance is packed into a zip, the
 * archives are listed, opened and deleted, and one is restored as a new instance. The fixture
 * gives each test an isolated home with one instance, "inst", and the tests check the result
 * through archive entries, folder contents and recorded events. Several tests stop a backup
 * halfway, by a signal, a pipe or a write limit, to see which partial files stay and which go. The
 * last ones restore handmade archives whose entry names or sizes a restore must not accept as they
 * are.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <regex>
#include <thread>

#include "fakes/file_size_limit.hpp"
#include "fakes/long_names.hpp"
#include "fakes/other_process_lock.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/recording_opener.hpp"
#include "fakes/tiny_device.hpp"
#include "fakes/zip_names.hpp"
#include "infra/temp_file.hpp"
#include "infra/zip_reader.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/profile_backups/create_backup.hpp"
#include "services/game/profile_backups/manage_backups.hpp"
#include "services/game/profile_backups/restore_backup.hpp"
#include "services/game/profiles/catalogue.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace backups = services::game::profile_backups;

// Names come in the order the archive stores them, which the manifest checks rely on. The loop
// ends both at the last entry and at a read error, so a damaged archive yields just the names
// before the damage.
std::vector<std::string> entry_names(const fs::path& zip) {
  auto reader = infra::ZipReader::open(zip);
  EXPECT_TRUE(reader) << reader.error();
  std::vector<std::string> names;
  while (reader) {
    auto header = reader->next();
    if (!header || !*header) break;
    names.push_back((*header)->name);
  }
  return names;
}

// Sorted because a directory iterator gives no fixed order. The folder must exist: this iterator
// throws when it does not, so tests that expect a failed backup create the folder first.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::ranges::sort(names);
  return names;
}

class Backups : public ::testing::Test {
 protected:
  Backups()
      : folder(instances.add("inst", profiles_test::config_json("inst", "Survival"))),
        backups_dir(instances.home.launcher_dir() / "game/backups/inst") {}

  void file(const std::string& rel, const std::string& text = "x") {
    fakes::write_file(folder / rel, text);
  }

  // Declared before the two paths, since members are initialised in declaration order and both
  // paths are taken from it.
  profiles_test::Instances instances;
  fs::path folder;
  // Where the archives of "inst" go. The fixture does not create it; a test that needs it before
  // the first backup has to.
  fs::path backups_dir;
  fakes::RecordingAppHandle events;
};

TEST(BackupNames, IdsAndTheSkipRule) {
  // The id is the UTC time to the second, not local time, so it does not depend on the machine's
  // time zone.
  EXPECT_EQ(backups::format_backup_id(1700000000), "2023-11-14_22-13-20");
  EXPECT_EQ(backups::format_backup_id(0), "1970-01-01_00-00-00");
  // Just the first component of the path decides, in any letter case and with either slash as
  // separator.
  for (const char* skipped : {"logs", "Logs/a", "CACHE/x", ".cache\\y", "crash-reports/z"})
    EXPECT_TRUE(backups::should_skip_entry(skipped)) << skipped;
  // The same words deeper in the path, or as part of a longer name, do not match: logsX is kept,
  // and so is a world's own logs folder.
  for (const char* kept : {"config/logs/x", "saves/w/logs/x.txt", "logsX", "mods/cache"})
    EXPECT_FALSE(backups::should_skip_entry(kept)) << kept;
}

TEST_F(Backups, OnlyConfigGivesTwoEntriesAndThreeEvents) {
  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(made) << made.error();
  // The manifest is written first, ahead of the instance's files.
  EXPECT_EQ(entry_names(made->path),
            (std::vector<std::string>{"quarnel-backup.json", "config.json"}));
  EXPECT_EQ(made->profile_name, "Survival");
  EXPECT_EQ(made->profile_id, "inst");
  // One progress event for each entry, the manifest included, so index 1 is config.json; the
  // finished event is the third.
  ASSERT_EQ(events.events_named("profile-backup-progress").size(), 2u);
  const auto progress =
      nlohmann::json::parse(events.events_named("profile-backup-progress")[1].payload);
  EXPECT_EQ(progress["current_file"], "config.json");
  const auto finished = events.events_named("profile-backup-finished");
  ASSERT_EQ(finished.size(), 1u);
  // Compared as text rather than parsed, which also pins the key order: created_at opens the
  // backup object and, below, profile_id closes the object it stands in.
  EXPECT_TRUE(finished[0].payload.starts_with(R"({"backup":{"created_at":)"))
      << finished[0].payload;
  EXPECT_NE(finished[0].payload.find(R"("profile_id":"inst"})"), std::string::npos);
}

TEST_F(Backups, SkipsLogsAndCachesFollowsLinksWithoutLooping) {
  file("mods/a.jar");
  file("Logs/latest.log");
  file("CACHE/x");
  file("crash-reports/c.txt");
  file("saves/w/logs/x.txt");
  fs::create_directories(backups_dir);
  // A link back to the instance itself: followed blindly, the walk would never end.
  fs::create_directory_symlink(folder, folder / "loop");
  // This one leads to the folder the archive is being written into, so following it would pack
  // backups into a backup.
  fs::create_directory_symlink(backups_dir, folder / "to-backups");
  fs::create_directory_symlink(folder / "mods", folder / "mods-link");

  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(made) << made.error();
  auto names = entry_names(made->path);
  EXPECT_EQ(names.front(), "quarnel-backup.json");
  // The manifest's place was checked above; the rest is sorted because the order of the walk is
  // not part of the contract.
  names.erase(names.begin());
  std::ranges::sort(names);
  // The link to mods is followed and its file stored a second time under the link's name. The
  // other two links add nothing, and of the log folders just the one inside the world remains.
  EXPECT_EQ(names, (std::vector<std::string>{"config.json", "mods-link/a.jar", "mods/a.jar",
                                             "saves/w/logs/x.txt"}));
}

TEST_F(Backups, NamesNeverCollideAndNoTemporaryFileStays) {
  auto first = backups::create_profile_backup(events, "inst");
  auto second = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  // Two backups within one second would share an id, so the later one gets an underscore and four
  // characters, as in 2023-11-14_22-13-20_aB3x. The group is optional because the clock may tick
  // over between the two calls.
  const std::regex id_shape(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_[A-Za-z0-9]{4})?)");
  EXPECT_TRUE(std::regex_match(second->id, id_shape)) << second->id;
  EXPECT_EQ(folder_names(backups_dir).size(), 2u);
  for (const auto& name : folder_names(backups_dir)) EXPECT_TRUE(name.ends_with(".zip")) << name;
}

// Ends its process at the first file it is told of, as a kill -9 in the middle of a backup.
struct KilledAtFirstFile : app::EventSink {
  // SIGKILL cannot be caught, so no destructor or cleanup runs and the partial archive stays on
  // disk.
  void emit(std::string_view event, std::string) override {
    if (event == "profile-backup-progress") ::raise(SIGKILL);
  }
  std::shared_ptr<app::WindowControl> window_control(std::string_view) override { return {}; }
};

// Stops at the first file of its backup until it is let go on, as a backup still being written:
// it says so on `reached` and waits for a byte on `resume`.
struct PausedAtFirstFile : app::EventSink {
  // The write end of one pipe and the read end of another; the test holds the opposite ends.
  int reached;
  int resume;
  bool paused = false;
  PausedAtFirstFile(int reached, int resume) : reached(reached), resume(resume) {}
  void emit(std::string_view event, std::string payload) override {
    // The manifest's own event is let through, so the pause falls on the first file of the
    // instance, and happens once.
    if (paused || event != "profile-backup-progress" ||
        payload.find(R"("current_file":"quarnel-backup.json")") != std::string::npos)
      return;
    paused = true;
    char byte = 1;
    // Code 3 tells a broken pipe from the 0 and 1 with which the forked child reports the backup's
    // result. _exit ends the process without running the test program's exit handlers.
    if (::write(reached, &byte, 1) != 1 || ::read(resume, &byte, 1) != 1) ::_exit(3);
  }
  std::shared_ptr<app::WindowControl> window_control(std::string_view) override { return {}; }
};

// A partial file goes once no writer holds it: a killed backup's at the next listing or backup.
// The process id in its name proves nothing: one of a backup written from another machine (an
// NFS home) or from another process-id namespace names a process that does not run here, and
// it stays while its writer holds it, as a backup running in another process does.
TEST_F(Backups, APartialFileGoesAtTheNextListingOrBackupOnlyWhenNoWriterHoldsIt) {
  file("saves/w/level.dat", "world");
  // The id of a child that has already ended and been waited for, so that the name built from it
  // points to no running writer.
  const pid_t gone = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  // The shape of a partial archive's name: a dot, the final name, .part-, the process id and a
  // number. For process 4321 it is .2023-11-14_22-13-20.zip.part-4321-999.
  const std::string elsewhere = ".2023-11-14_22-13-20.zip.part-" + std::to_string(gone) + "-999";
  // Each pass sets up three partial files, of a killed writer, of a lock holder with a dead
  // process id and of a paused backup, and then sweeps them by a listing or by another backup.
  for (const bool by_listing : {true, false}) {
    SCOPED_TRACE(by_listing ? "listing" : "backup");
    const pid_t killed = ::fork();
    if (killed == 0) {
      KilledAtFirstFile sink;
      // Not expected to return, as the sink kills the process on the way. If it does, the normal
      // exit below makes the WIFSIGNALED check fail.
      infra::ignore_failure(backups::create_profile_backup(sink, "inst"));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the backup ran to its end";
    const auto left = folder_names(backups_dir);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(infra::is_temporary_file_name(left[0])) << left[0];

    // The file is written first and then locked from another process: the lock, not the name, is
    // what must protect it.
    fakes::write_file(backups_dir / elsewhere, "writing");
    fakes::OtherProcessLock held(backups_dir / elsewhere, fakes::OtherProcessLock::Kind::exclusive);
    ASSERT_TRUE(held.held()) << "the other writer holds its file: " << held.answer();
    int reached[2], resume[2];
    // Both pipes have to exist before the fork, so that parent and child share them.
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t running = ::fork();
    if (running == 0) {
      PausedAtFirstFile sink(reached[1], resume[0]);
      ::_exit(backups::create_profile_backup(sink, "inst") ? 0 : 1);
    }
    // Its ends only: a child that ends before it reaches its first file is seen at once.
    ::close(reached[1]);
    ::close(resume[0]);
    char byte = 0;
    // Blocks until the child is paused inside its backup, so its partial file exists and is held
    // from here on.
    ASSERT_EQ(::read(reached[0], &byte, 1), 1) << "the running backup reached its first file";
    // With the two known names taken out, what is left is the running backup's file. Erasing a
    // name that is no longer there does nothing, so this also holds if that backup swept the
    // killed one's file when it started.
    std::vector<std::string> partial = folder_names(backups_dir);
    std::erase(partial, left[0]);
    std::erase(partial, elsewhere);
    ASSERT_EQ(partial.size(), 1u);

    if (by_listing) {
      auto listed = backups::list_profile_backups("inst");
      ASSERT_TRUE(listed) << listed.error();
      // Partial files are never listed as backups, whether they are held or not.
      EXPECT_TRUE(listed->empty());
    } else {
      ASSERT_TRUE(backups::create_profile_backup(events, "inst"));
    }
    auto names = folder_names(backups_dir);
    // In the backup pass a finished archive stands there too. Partial names end in a number, so
    // this filter leaves them in.
    std::erase_if(names, [](const std::string& n) { return n.ends_with(".zip"); });
    std::vector<std::string> kept{elsewhere, partial[0]};
    std::ranges::sort(kept);
    EXPECT_EQ(names, kept) << "the killed backup's file goes, the held ones stay";

    // Lets the paused backup go on; its exit code 0 then shows that it could still finish with the
    // file it had been writing.
    ASSERT_EQ(::write(resume[1], &byte, 1), 1);
    ASSERT_EQ(::waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the running backup failed";
    ::close(reached[0]);
    ::close(resume[1]);
    held.let_go();
    // The next pass expects to find exactly one file after its killed backup, so nothing may carry
    // over.
    fs::remove_all(backups_dir);
  }
}

// A backup running in this process holds its partial archive against this process's own
// listing and backup too, on every disk: on an NFS home two descriptors of one process never
// excluded each other, and the sweep's took the file from the writer.
TEST_F(Backups, ThisProcessesListingOrBackupLeavesThePartialFileItsOwnRunningBackupWrites) {
  file("saves/w/level.dat", "world");
  for (const bool by_listing : {true, false}) {
    SCOPED_TRACE(by_listing ? "listing" : "backup");
    int reached[2], resume[2];
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(resume), 0);
    // Assigned by the thread and read after join, which makes the access ordered without a lock.
    std::expected<backups::ProfileBackupInfo, std::string> first;
    std::thread running([&] {
      PausedAtFirstFile sink(reached[1], resume[0]);
      first = backups::create_profile_backup(sink, "inst");
    });
    char byte = 0;
    // Kept in a variable and checked with EXPECT: a fatal assertion would return while the thread
    // is still joinable, and its destructor would then terminate the program.
    const bool paused = ::read(reached[0], &byte, 1) == 1;
    std::vector<std::string> partial = folder_names(backups_dir);
    EXPECT_TRUE(paused && partial.size() == 1 && infra::is_temporary_file_name(partial[0]));

    if (by_listing) {
      auto listed = backups::list_profile_backups("inst");
      EXPECT_TRUE(listed && listed->empty());
    } else {
      auto second = backups::create_profile_backup(events, "inst");
      EXPECT_TRUE(second) << second.error();
    }
    auto names = folder_names(backups_dir);
    std::erase_if(names, [](const std::string& n) { return n.ends_with(".zip"); });
    // Compared with the names seen during the pause, so a file that was deleted and one that was
    // replaced under another name both show up.
    EXPECT_EQ(names, partial) << "the running backup's file was taken from it";

    EXPECT_EQ(::write(resume[1], &byte, 1), 1);
    running.join();
    ASSERT_TRUE(first) << first.error();
    // The archive opens and holds the world file once, so the other call neither cut the backup
    // short nor mixed into it.
    EXPECT_EQ(std::ranges::count(entry_names(first->path), "saves/w/level.dat"), 1);
    // Thread and test share one set of descriptors, so all four ends are closed here, and not
    // before the join.
    for (const int end : {reached[0], reached[1], resume[0], resume[1]}) ::close(end);
    fs::remove_all(backups_dir);
  }
}

TEST_F(Backups, AFailedWriteLeavesNoTemporaryFile) {
  // Random bytes hardly compress, so 1 MiB of them is sure to pass the 256 KiB limit; zeros would
  // shrink to fit. The fixed seed makes each run the same.
  std::mt19937 random(7);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  file("saves/w/region.mca", noise);
  // Made beforehand so that the folder can be listed below even though the backup fails.
  fs::create_directories(backups_dir);
  std::expected<backups::ProfileBackupInfo, std::string> made;
  {
    // The archive cannot grow past 256 KiB, as on a full disk.
    fakes::FileSizeLimit limit(256 * 1024);
    // The result is declared outside the block so that it outlives the limit, which is lifted
    // before the checks run.
    made = backups::create_profile_backup(events, "inst");
  }
  ASSERT_FALSE(made);
  EXPECT_TRUE(folder_names(backups_dir).empty());
  EXPECT_TRUE(events.events_named("profile-backup-finished").empty());
}

TEST_F(Backups, AFullDiskNamesTheBackupAndTheDisksText) {
  // Puts a very small file system at the backups folder, so that the write fails with a real
  // ENOSPC. Mounting needs rights the machine may not give, hence the skip.
  fakes::TinyDevice device(backups_dir);
  if (!device.mounted) GTEST_SKIP() << "no right to mount a tmpfs here";
  std::mt19937 random(11);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  file("saves/w/region.mca", noise);
  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_FALSE(made);
  // The message must name the archive by its final name, not by the temporary one it was being
  // written under, and end with the system's own text for a full disk.
  const std::regex shape("Не удалось записать бэкап " + backups_dir.string() +
                         R"(/\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.zip: i/o error: )" +
                         infra::system_text(ENOSPC));
  EXPECT_TRUE(std::regex_match(made.error(), shape)) << made.error();
  EXPECT_TRUE(folder_names(backups_dir).empty());
}

TEST_F(Backups, ListDeleteAndOpen) {
  EXPECT_TRUE(backups::list_profile_backups("inst")->empty());
  // Listing an instance without backups gives an empty list and does not create the folder.
  EXPECT_FALSE(fs::exists(backups_dir));
  // Not a real archive: it is left out of the listing below, but can still be deleted by its id,
  // whatever the case of its extension.
  fakes::write_file(backups_dir / "BACKUP.ZIP", "x");
  fakes::write_file(backups_dir / "a.zip", install_test::make_zip({{"other.txt", "y"}}));
  fakes::write_file(backups_dir / "a.txt", "t");
  // Set back an hour so that the newest-first order checked below does not hang on two files
  // written at nearly the same moment.
  fs::last_write_time(backups_dir / "a.zip",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(made);

  auto listed = backups::list_profile_backups("inst");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].id, made->id);
  EXPECT_EQ((*listed)[1].id, "a");
  // An archive without a manifest is still listed, by its file name and with an empty profile
  // name.
  EXPECT_EQ((*listed)[1].profile_name, "");
  // An instance id that climbs out of its folder gives an empty list here, not an error.
  EXPECT_TRUE(backups::list_profile_backups("../inst")->empty());

  ASSERT_TRUE(backups::delete_profile_backup("inst", "a"));
  // Deleting the id "a" removes a.zip and leaves the other file with the same stem.
  EXPECT_TRUE(fs::exists(backups_dir / "a.txt"));
  ASSERT_TRUE(backups::delete_profile_backup("inst", "BACKUP"));
  EXPECT_FALSE(fs::exists(backups_dir / "BACKUP.ZIP"));
  EXPECT_EQ(backups::delete_profile_backup("inst", "nope").error(), "Бэкап не найден");
  EXPECT_EQ(backups::delete_profile_backup("inst", "../inst/a").error(), "Бэкап не найден");

  fakes::RecordingOpener opener;
  // No instance "other" was added, yet its backups folder opens: the id has to be a plain folder
  // name, not a known instance.
  ASSERT_TRUE(backups::open_profile_backups_folder(opener, "other"));
  EXPECT_EQ(opener.opened,
            std::vector<fs::path>{instances.home.launcher_dir() / "game/backups/other"});
  EXPECT_EQ(backups::open_profile_backups_folder(opener, "..").error(), "Папка сборки не найдена");
  EXPECT_EQ(backups::create_profile_backup(events, "a/b").error(), "Папка сборки не найдена");
}

TEST_F(Backups, RestoreMakesANewInstanceFromTheArchive) {
  file("mods/a.jar", "jar");
  file("settings.json", R"({"ram_mb": 6000})");
  file("icon.png", "png");
  // A spare copy of the config that still carries the old id; unpacked into the new instance, it
  // could bring that id back.
  file("config.json.bak", profiles_test::config_json("inst", "Survival"));
  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(made);
  auto restored = backups::restore_profile_backup_as_new(events, "inst", made->id);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored->name, "Survival (бэкап)");
  // The new instance must have an id of its own, since the original still exists beside it.
  EXPECT_NE(restored->id, "inst");
  const fs::path copy = restored->directory;
  EXPECT_EQ(fakes::read_file(copy / "mods/a.jar"), "jar");
  EXPECT_EQ(fakes::read_file(copy / "settings.json"), R"({"ram_mb": 6000})");
  // The icon path has to point into the new folder, not at the original instance's file.
  EXPECT_EQ(restored->icon_path, (copy / "icon.png").string());
  // The copied backup of the old config (its id) is not unpacked; only the new config's own.
  if (fs::exists(copy / "config.json.bak")) {
    EXPECT_EQ(fakes::read_file(copy / "config.json.bak").find("\"inst\""), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(copy / "quarnel-backup.json"));

  auto again = backups::restore_profile_backup_as_new(events, "inst", made->id);
  ASSERT_TRUE(again);
  // Restoring the same archive again takes another folder and leaves the first copy as it is.
  EXPECT_NE(again->directory, restored->directory);
}

TEST_F(Backups, UnicodeNamesComeBackWhateverTheLocale) {
  const std::string name = "config/Ünïcode настройки.txt";
  file(name, "ru");
  // The body runs once in each locale, making and restoring a backup each time. Its fatal
  // assertions leave the lambda, not the whole test.
  fakes::in_each_locale([&](const std::string&) {
    auto made = backups::create_profile_backup(events, "inst");
    ASSERT_TRUE(made) << made.error();
    // Read from the archive's raw bytes, so the comparison does not pass through any locale
    // conversion of a zip library.
    const auto stored = fakes::stored_names(fakes::read_file(made->path));
    const auto entry = std::ranges::find(stored, name, &fakes::StoredName::name);
    ASSERT_NE(entry, stored.end());
    // This flag tells a zip reader that the name is UTF-8; without it a reader may decode the
    // bytes in some other code page.
    EXPECT_TRUE(entry->central_flags & fakes::ZIP_UTF8_FLAG);
    auto restored = backups::restore_profile_backup_as_new(events, "inst", made->id);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(fakes::read_file(fs::path(restored->directory) / name), "ru");
  });
}

TEST_F(Backups, NamesAsLongAsTheFileSystemAllowsComeBack) {
  // Each file holds its own name as content, so two names cut to the same text could not pass for
  // each other.
  for (const std::string& name : fakes::longest_file_names()) file("mods/" + name, name);
  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(made) << made.error();
  auto restored = backups::restore_profile_backup_as_new(events, "inst", made->id);
  ASSERT_TRUE(restored) << restored.error();
  const fs::path mods = fs::path(restored->directory) / "mods";
  for (const std::string& name : fakes::longest_file_names())
    EXPECT_EQ(fakes::read_file(mods / name), name) << name.size() << " bytes";
  // The count shows that nothing extra, such as a shortened or temporary name, was left beside
  // them.
  EXPECT_EQ(folder_names(mods).size(), fakes::longest_file_names().size());
}

TEST_F(Backups, NamesWithTwoDotsComeBack) {
  // Two dots climb only when they are a whole path component. Within a longer name, or as a
  // component of three dots, they are ordinary characters, and a filter that searched for ".." as
  // text would lose these files.
  const std::string names[] = {"saves/Мир..копия/region/r.0.0.mca", "mods/mod-1.0..jar",
                               "config/...", "a..b.txt"};
  for (const std::string& name : names) file(name, name);
  auto made = backups::create_profile_backup(events, "inst");
  ASSERT_TRUE(made) << made.error();
  auto restored = backups::restore_profile_backup_as_new(events, "inst", made->id);
  ASSERT_TRUE(restored) << restored.error();
  for (const std::string& name : names)
    EXPECT_EQ(fakes::read_file(fs::path(restored->directory) / name), name);
}

TEST_F(Backups, HostileEntriesAreNotUnpacked) {
  fakes::write_file(
      backups_dir / "evil.zip",
      install_test::make_zip({{"config.json", profiles_test::config_json("old", "Evil")},
                              {"../x", "climb"},
                              {"sub/../../y", "climb"},
                              {"/tmp/quarnel-restore-abs", "abs"},
                              {"Config.JSON", "{}"},
                              {"logs/l.txt", "log"},
                              {"sub/config.json", "nested"},
                              {"ok/file.txt", "ok"}}));
  // The restore succeeds: unacceptable entries are passed over one by one and the good ones still
  // come back.
  auto restored = backups::restore_profile_backup_as_new(events, "inst", "evil");
  ASSERT_TRUE(restored) << restored.error();
  const fs::path copy = restored->directory;
  EXPECT_EQ(fakes::read_file(copy / "ok/file.txt"), "ok");
  // A config.json below the top level is an ordinary file; the one at the root is what describes
  // the instance.
  EXPECT_EQ(fakes::read_file(copy / "sub/config.json"), "nested");
  EXPECT_FALSE(fs::exists(copy / "logs"));
  EXPECT_FALSE(fs::exists(instances.root() / "x"));
  EXPECT_FALSE(fs::exists(instances.root().parent_path() / "y"));
  EXPECT_FALSE(fs::exists("/tmp/quarnel-restore-abs"));
  // The name comes from the config inside the archive, not from the instance whose backups folder
  // it lies in.
  EXPECT_EQ(restored->name, "Evil (бэкап)");

  // Names in another spelling of the same path meet the same filter: "./config.json" is the
  // archive's config, never unpacked over the new instance's (which would bring the old id).
  fakes::write_file(
      backups_dir / "spelled.zip",
      install_test::make_zip({{"config.json", profiles_test::config_json("old", "Dotted")},
                              {"./config.json", profiles_test::config_json("old", "Dotted")},
                              {".//config.json.bak", profiles_test::config_json("old", "Dotted")},
                              {"./quarnel-backup.json", "{}"},
                              {"./logs/l.txt", "log"},
                              {"mods//a.jar", "jar"},
                              {"./a/./b.txt", "b"}}));
  auto spelled = backups::restore_profile_backup_as_new(events, "inst", "spelled");
  ASSERT_TRUE(spelled) << spelled.error();
  EXPECT_EQ(spelled->name, "Dotted (бэкап)");
  EXPECT_NE(spelled->id, "old");
  const fs::path dotted = spelled->directory;
  // The id is read back from disk, to show that the config written there is the new one and agrees
  // with the summary returned.
  EXPECT_EQ(services::game::profiles::read_instance_config(dotted / "config.json")->id,
            spelled->id);
  EXPECT_FALSE(fs::exists(dotted / "config.json.bak"));
  EXPECT_FALSE(fs::exists(dotted / "quarnel-backup.json"));
  EXPECT_FALSE(fs::exists(dotted / "logs"));
  // Doubled slashes and "." components are dropped from the path: mods//a.jar lands at mods/a.jar,
  // and ./a/./b.txt at a/b.txt.
  EXPECT_EQ(fakes::read_file(dotted / "mods/a.jar"), "jar");
  EXPECT_EQ(fakes::read_file(dotted / "a/b.txt"), "b");

  fakes::write_file(backups_dir / "empty.zip", install_test::make_zip({{"readme.txt", "x"}}));
  // Counted before the call, so that the check after it shows that a refused restore leaves no new
  // instance in the catalogue.
  const auto before = services::game::profiles::load_all_instance_profiles()->size();
  EXPECT_EQ(backups::restore_profile_backup_as_new(events, "inst", "empty").error(),
            "В бэкапе нет config.json / манифеста");
  EXPECT_EQ(services::game::profiles::load_all_instance_profiles()->size(), before);
}

TEST_F(Backups, ABombRestoresNoInstance) {
  // Past the ratio-free 4 MiB and some thousand times its compressed size.
  fakes::write_file(
      backups_dir / "bomb.zip",
      install_test::make_zip({{"config.json", profiles_test::config_json("old", "Bomb")},
                              {"mods/a.jar", "jar"},
                              {"saves/huge.dat", std::string(5u << 20, '\0')}}));
  const auto before = services::game::profiles::load_all_instance_profiles()->size();
  // Unlike a bad name, which is skipped, an entry that unpacks to too much fails the whole
  // restore. The small files stand ahead of it in the archive, and nothing of them may remain as
  // an instance.
  auto refused = backups::restore_profile_backup_as_new(events, "inst", "bomb");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Не удалось распаковать ")) << refused.error();
  // The message names both the entry and the archive, so a user can tell which file went past the
  // limit.
  EXPECT_NE(refused.error().find("saves/huge.dat: архив bomb.zip при распаковке превышает свой"),
            std::string::npos)
      << refused.error();
  EXPECT_EQ(services::game::profiles::load_all_instance_profiles()->size(), before);
}

}  // namespace
