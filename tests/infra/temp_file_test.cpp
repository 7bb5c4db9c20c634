// The temporary names of files being written: beside their destination, within the room the
// file system gives a name, and swept when their process is gone.
#include "infra/temp_file.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes/long_names.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/utf8.hpp"

namespace {

namespace fs = std::filesystem;

// Gives the pid of a child that has ended and been reaped. Until waitpid returns, the child is a
// zombie whose pid the system still holds as a process, so a name carrying it would not yet belong
// to a gone one.
pid_t ended_process() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and the stdio buffers copied from the test process, which exit
  // would run and flush a second time.
  if (child == 0) ::_exit(0);
  EXPECT_GT(child, 0);
  EXPECT_EQ(::waitpid(child, nullptr, 0), child);
  return child;
}

TEST(TempNames, ALongNameIsShortenedToFitAndStillSweptAndCreated) {
  fakes::TempDir dir;
  const pid_t dead = ended_process();
  const std::string own = "-" + std::to_string(::getpid()) + "-";
  for (const std::string& name : fakes::longest_file_names()) {
    SCOPED_TRACE(name.size());
    const fs::path destination = dir.path() / name;
    const std::string temp = infra::temp_path_for(destination).filename().string();
    EXPECT_LE(temp.size(), 255u);
    EXPECT_TRUE(infra::utf8::is_valid(temp)) << "never cut inside a character";
    // From here on the name is the marker and this process's pid; with pid 4711 the search is for
    // ".part-4711-". What stands before it must be a prefix of the real name.
    const auto tail = temp.find(".part" + own);
    ASSERT_NE(tail, std::string::npos) << temp;
    EXPECT_TRUE(name.starts_with(temp.substr(0, tail))) << temp;

    auto made = infra::TempFile::create_beside(destination);
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(made->write(std::string("whole")));
    ASSERT_TRUE(made->close());
    ASSERT_TRUE(made->rename_to(destination));
    EXPECT_EQ(fakes::read_file(destination), "whole");

    // What a killed writer left under the same shortened name goes; the live one's stays.
    std::string killed = temp;
    // The five counts ".part", so exactly the marker and the pid are swapped for the dead child's
    // and whatever follows them stays. With pid 4711, own is 6 bytes long and 11 are replaced.
    killed.replace(tail, own.size() + 5, ".part-" + std::to_string(dead) + "-");
    const std::string live = infra::temp_path_for(destination).filename().string();
    fakes::write_file(dir.path() / killed, "left");
    fakes::write_file(dir.path() / live, "writing");
    infra::remove_stale_temp_files(destination);
    EXPECT_FALSE(fs::exists(dir.path() / killed)) << killed;
    EXPECT_TRUE(fs::exists(dir.path() / live));
    fs::remove(dir.path() / live);
    fs::remove(destination);
  }
}

}  // namespace

TEST(TempFiles, AFileWithoutANameAppearsOnlyWhenWholeAndGoesWithItsOwner) {
  fakes::TempDir dir;
  const fs::path destination = dir.path() / "pack.mrpack";
  {
    auto file = infra::TempFile::create_unnamed_beside(destination);
    ASSERT_TRUE(file) << file.error();
    EXPECT_TRUE(file->path().empty());
    ASSERT_TRUE(file->write(std::string("body")));
    // The bytes are already written, yet the folder lists no entry: a name comes only with
    // close(), in the folder of the destination.
    EXPECT_TRUE(fakes::entry_names(dir.path()).empty());
    ASSERT_TRUE(file->close());
    EXPECT_EQ(file->path().parent_path(), dir.path());
    EXPECT_EQ(fakes::read_file(file->path()), "body");
  }
  EXPECT_TRUE(fakes::entry_names(dir.path()).empty()) << "its owner's end removes it";
  {
    // This one ends without close(), the call that gave the first file its name, and must leave no
    // entry either.
    auto unfinished = infra::TempFile::create_unnamed_beside(destination);
    ASSERT_TRUE(unfinished);
    ASSERT_TRUE(unfinished->write(std::string("half")));
  }
  EXPECT_TRUE(fakes::entry_names(dir.path()).empty());
}

// A folder renamed while a file in it is written (an instance renamed during a download): the
// file is put in place or removed in the folder where it now is, and nothing is made at the
// old path.
TEST(TempFiles, AFileFollowsItsFolderWhereItMoves) {
  fakes::TempDir dir;
  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "put in place" : "given up");
    const fs::path destination = dir.path() / "Old/mods/m1.jar";
    fs::create_directories(destination.parent_path());
    {
      auto file = infra::TempFile::create_beside(destination);
      ASSERT_TRUE(file) << file.error();
      ASSERT_TRUE(file->write(std::string("jar")));
      fs::rename(dir.path() / "Old", dir.path() / "New");
      ASSERT_TRUE(file->close());
      if (finished) {
        // The path handed over still says Old/, a folder that no longer exists, yet the file has
        // to land in New/mods.
        ASSERT_TRUE(file->rename_to(destination));
      }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "Old"));
    EXPECT_EQ(fakes::entry_names(dir.path() / "New/mods"),
              finished ? std::vector<std::string>{"m1.jar"} : std::vector<std::string>{});
    // The second pass renames Old to New again, and a rename onto a folder that is not empty
    // fails.
    fs::remove_all(dir.path() / "New");
  }
}

TEST(TempNames, TheProgramsOwnTemporaryFilesAreKnownByName) {
  for (const std::string& name :
       {infra::temp_path_for("mods/m1.jar").filename().string(), std::string("m1.part-12-34"),
        std::string(".config.json.tmp-12-3"), std::string(".unpack-old-5-0"),
        std::string(".2023-11-14_22-13-20.zip.part-7-1"),
        infra::temp_path_for("mods/" + fakes::longest_file_names()[2]).filename().string()})
    EXPECT_TRUE(infra::is_temporary_file_name(name)) << name;
  // Near misses of the pattern: "m1.part-12-" lacks the second number, "m1.part--3" the first,
  // ".part-12-34" a name before the marker, and "notes.tmp-1-2" the leading dot that the accepted
  // ".config.json.tmp-12-3" has.
  for (const char* name : {"m1.jar", "m1.part", "m1.part-notes", "m1.part-12-", "m1.part--3",
                           ".part-12-34", "notes.tmp-1-2", ".a.tmp-x", ".unpack-old-", "part-1-2"})
    EXPECT_FALSE(infra::is_temporary_file_name(name)) << name;
}
