/*
 * Checks that unpacking a release package writes nothing outside its folder, and that an install
 * either swaps in the whole new program folder or leaves the old one as it was. Tests describe
 * packages as lists of entries, which are packed into files and given to unpack_package alone or
 * to install_package. The latter also needs the place to replace, as found by install_location.
 * The fixture starts from an installed 3.2.12 with a user's own file in it. Two tests follow the
 * install's file changes one by one, to kill it at a chosen change or to check their order.
 */
#include "shell/updater/install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "fakes/file_size_limit.hpp"
#include "fakes/killed_after_change.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/update_release_fake.hpp"
#include "shell/updater/package.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::PackageEntry;
using shell::updater::install_location;
using shell::updater::install_package;
using shell::updater::unpack_package;

// The package as the file the updater keeps it in, in a folder of its own.
class Packages {
 public:
  // Numbers the files, so a test can hold several packages at once without one overwriting
  // another. They live in a separate temporary folder because tests compare the full list of names
  // beside the program folder, and a package lying there would fail them.
  fs::path operator()(const std::vector<PackageEntry>& entries) {
    const fs::path file = dir_ / ("package-" + std::to_string(next_++) + ".tar.gz");
    fakes::write_file(file, fakes::tar_gz(entries));
    return file;
  }

 private:
  fakes::TempDir dir_;
  int next_ = 0;
};

// Uses lstat, so a link would report its own mode and not its target's. The mask 07777 keeps the
// set-user-id bit visible: a helper left at 04755 would not compare equal to 0755. A missing path
// gives -1, which matches no mode.
int mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// What `cmake --install` leaves: VERSION, the program and a resource under bin/.
std::vector<PackageEntry> program(const std::string& version, const std::string& exe_bytes) {
  // The order matters to callers: one test erases the entry at index 2 to lose the program, and
  // another pops the last entry to lose the resource. The folders under bin/resources have no
  // entries of their own, so unpacking has to create them.
  return {
      {.name = "VERSION", .contents = version + "\n"},
      {.name = "bin", .contents = {}, .mode = 0755, .kind = PackageEntry::Kind::folder},
      {.name = "bin/quarnel", .contents = exe_bytes, .mode = 0755},
      {.name = "bin/resources/themes/example/style.css", .contents = "body{}"},
  };
}

TEST(UpdaterPackage, UnpacksFilesAndFoldersKeepingOnlyTheExecuteBit) {
  fakes::TempDir dir;
  Packages packed;
  auto entries = program("3.2.13", "new program");
  // Covers two things at once: the leading "./" has to resolve to plain bin/helper, and of the
  // mode 04755 only the ordinary 0755 may remain.
  entries.push_back({.name = "./bin/helper", .contents = "x", .mode = 04755});
  ASSERT_TRUE(unpack_package(packed(entries), dir.path()));
  EXPECT_EQ(fakes::read_file(dir / "bin/quarnel"), "new program");
  EXPECT_EQ(mode_of(dir / "bin/quarnel"), 0755);
  EXPECT_EQ(mode_of(dir / "bin/helper"), 0755);  // no set-user-id bit
  EXPECT_EQ(mode_of(dir / "bin/resources/themes/example/style.css"), 0644);
}

// Each case adds one bad entry to an otherwise good package and expects the whole unpacking to
// fail with a message that fits the entry, not merely to skip it.
TEST(UpdaterPackage, RefusesLinksAndPathsLeavingTheFolder) {
  struct Case {
    const char* name;
    PackageEntry entry;
    const char* message;
  };
  const Case cases[] = {
      {"symbolic link",
       {.name = "bin/link", .contents = "/etc/passwd", .kind = PackageEntry::Kind::symlink},
       "is neither a file nor a folder"},
      {"parent folder", {.name = "../escaped", .contents = "x"}, "leaves the program folder"},
      {"absolute path", {.name = "/tmp/escaped", .contents = "x"}, "leaves the program folder"},
      {"climbing inside",
       {.name = "bin/../../escaped", .contents = "x"},
       "leaves the program folder"},
      // As GNU tar writes a second name of a file.
      {"hard link",
       {.name = "bin/other", .kind = PackageEntry::Kind::hardlink, .link_to = "bin/quarnel"},
       "is neither a file nor a folder"},
      {"hard link out of the folder",
       {.name = "escaped", .kind = PackageEntry::Kind::hardlink, .link_to = "/etc/passwd"},
       "is neither a file nor a folder"},
      // A pax reader takes a link that carries bytes for a plain file.
      {"hard link with bytes",
       {.name = "bin/other",
        .contents = "bytes",
        .kind = PackageEntry::Kind::hardlink,
        .link_to = "bin/quarnel"},
       "is neither a file nor a folder"},
  };
  Packages packed;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir dir;
    // The target sits one level below the temporary folder, so that an entry such as "../escaped"
    // would land in a place the test can look at and that is removed afterwards.
    fs::create_directory(dir / "staging");
    auto entries = program("3.2.13", "p");
    // The bad entry comes last, after the good ones, so a refusal has to work even when unpacking
    // has already got through a valid program.
    entries.push_back(c.entry);
    auto unpacked = unpack_package(packed(entries), dir / "staging");
    ASSERT_FALSE(unpacked);
    EXPECT_NE(unpacked.error().find(c.message), std::string::npos) << unpacked.error();
    EXPECT_FALSE(fs::exists(dir / "escaped"));
    EXPECT_FALSE(fs::exists(dir / "staging/escaped"));
    // The hard link cases inside the folder use this name. Neither a link nor a plain file made
    // from the bytes it carries may appear.
    EXPECT_FALSE(fs::exists(dir / "staging/bin/other"));
  }
  fakes::TempDir dir;
  fakes::write_file(dir / "junk.tar.gz", "not a gzip tar at all");
  EXPECT_FALSE(unpack_package(dir / "junk.tar.gz", dir / "staging"));
}

// Five MiB of zeros, 5242880 bytes, pack down to a few KiB, so the unpacked size is far out of
// proportion to the archive while the archive itself looks harmless.
TEST(UpdaterPackage, ABombIsRefusedNamingThePackageAndTheBound) {
  fakes::TempDir dir;
  Packages packed;
  auto entries = program("3.2.13", "p");
  // Past the ratio-free 4 MiB and some thousand times its compressed size.
  entries.push_back({.name = "bin/resources/huge.bin", .contents = std::string(5u << 20, '\0')});
  const fs::path package = packed(entries);
  auto unpacked = unpack_package(package, dir.path());
  ASSERT_FALSE(unpacked);
  // Only the text up to the opening bracket is compared. The figures that follow depend on the
  // compressed size, which may vary with the gzip library.
  EXPECT_TRUE(unpacked.error().starts_with("архив " + package.filename().string() +
                                           " при распаковке превышает свой размер ("))
      << unpacked.error();
}

// An installed 3.2.12 in a folder that an install may replace. The members are initialised in the
// order they are declared, and folder and exe are built from dir, so dir has to stay first. The
// packages are kept outside dir, which leaves "quarnel" as the only name in it before an install.
class UpdaterInstall : public ::testing::Test {
 protected:
  fakes::TempDir dir;
  fs::path folder = dir / "quarnel";
  fs::path exe = folder / "bin/quarnel";
  Packages packed;

  // The old version is put in place by the unpacker itself. The .env file is in no package, so it
  // stands for what a user added and an install has to carry over.
  void SetUp() override {
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_TRUE(unpack_package(packed(program("3.2.12", "old program")), folder));
    fakes::write_file(folder / "bin/.env", "QUARNEL_X=1\n");
  }

  shell::updater::InstallLocation where() {
    auto location = install_location(exe);
    EXPECT_TRUE(location) << location.error();
    return *location;
  }

  // The program folder is untouched and nothing is left beside it.
  void expect_unchanged() {
    // Compares the program and VERSION, then the complete list of names in the parent folder, so a
    // forgotten staging folder or replaced folder fails the check too. It does not look at
    // bin/.env; a test that cares about that file checks it itself.
    EXPECT_EQ(fakes::read_file(exe), "old program");
    EXPECT_EQ(fakes::read_file(folder / "VERSION"), "3.2.12\n");
    EXPECT_EQ(fakes::entry_names(dir.path()), std::vector<std::string>{"quarnel"});
  }
};

TEST_F(UpdaterInstall, SwapsTheNewFolderInKeepingTheUsersFilesAndCleansUpAtTheNextStart) {
  auto package = program("3.2.13", "new program");
  package.pop_back();  // a resource the new release no longer has
  // Taken once before the install and used again for the clean-up, as the location names the same
  // folder before and after the swap.
  const auto location = where();
  ASSERT_TRUE(install_package(packed(package), "3.2.13", location));
  EXPECT_EQ(fakes::read_file(exe), "new program");
  EXPECT_EQ(mode_of(exe), 0755);
  EXPECT_EQ(fakes::read_file(folder / "bin/.env"), "QUARNEL_X=1\n");
  // The old release had this folder and the new one does not, and it is gone, while bin/.env,
  // which is in neither package, was kept. So the install does not simply merge the old folder
  // into the new.
  EXPECT_FALSE(fs::exists(folder / "bin/resources"));
  // The replaced folder waits beside it until the new program starts.
  const auto names = fakes::entry_names(dir.path());
  // One name is the program folder and the other the replaced one. The replaced one is expected
  // first, since "." sorts before "q".
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with(".quarnel.old-")) << names[0];
  EXPECT_EQ(fakes::read_file(dir.path() / names[0] / "bin/quarnel"), "old program");
  shell::updater::remove_leftovers(location);
  EXPECT_EQ(fakes::entry_names(dir.path()), std::vector<std::string>{"quarnel"});
}

TEST_F(UpdaterInstall, RefusedPackagesLeaveTheProgramAsItWas) {
  struct Case {
    const char* name;
    std::vector<PackageEntry> entries;
    const char* message;
  };
  auto without_program = program("3.2.13", "new");
  // Index 2 is bin/quarnel in the list that program() builds; VERSION and the bin folder stay.
  without_program.erase(without_program.begin() + 2);
  auto with_link = program("3.2.13", "new");
  with_link.push_back(
      {.name = "bin/lib", .contents = "/usr/lib", .kind = PackageEntry::Kind::symlink});
  const Case cases[] = {
      // An older signed package served as the new version.
      {"another version", program("3.2.11", "older"),
       "the package is version 3.2.11, not the offered 3.2.13"},
      {"no VERSION",
       {{.name = "bin/quarnel", .contents = "new", .mode = 0755}},
       "the package has no VERSION file"},
      {"no program", without_program, "the package holds no bin/quarnel"},
      {"a link", with_link, "unpacking the package: the package entry bin/lib is neither"},
  };
  // All cases run against the same installed folder. Checking it after each refusal also ensures
  // that the next case starts from an intact 3.2.12.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installed = install_package(packed(c.entries), "3.2.13", where());
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find(c.message), std::string::npos) << installed.error();
    expect_unchanged();
  }
}

// A program that starts: a script saying its version.
std::vector<PackageEntry> startable(const std::string& version) {
  // The script's echo ends its output with a newline, just as the VERSION file does, so the output
  // can be compared directly with that file's contents.
  return program(version, "#!/bin/sh\necho " + version + "\n");
}

// What starting the program at `exe` prints, or "" when it does not start.
std::string start(const fs::path& exe) {
  // The command goes through a shell, so the quotes keep a path with spaces in one piece. Error
  // output is thrown away because a program that does not start is an expected answer here.
  std::FILE* out = ::popen(("'" + exe.string() + "' 2>/dev/null").c_str(), "r");
  if (!out) return "";
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  // pclose gives the exit status, and output counts only when that is 0. A script that printed its
  // version and then failed is reported as not starting.
  return ::pclose(out) == 0 ? text : "";
}

// Repeats the install from a fresh 3.2.12, killing it after file change 1, then 2, then 3, until a
// round gets to its end. After each round the program must start, its VERSION must agree with it,
// and a clean-up must leave only the program folder.
TEST_F(UpdaterInstall, AnInstallKilledAtAnyStepLeavesAStartableProgram) {
  Packages packed;
  const fs::path package = packed(startable("3.2.13"));
  std::set<std::string> seen;
  int step = 1;
  for (;; ++step) {
    // Ends the test if no round ever reports a finished install, which would otherwise loop for
    // good.
    ASSERT_LT(step, 1000) << "the install never ran to its end";
    SCOPED_TRACE("killed after file change " + std::to_string(step));
    // The round before may have left either version in place, so the old one is rebuilt from
    // nothing, the user's file included.
    fs::remove_all(folder);
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_TRUE(unpack_package(packed(startable("3.2.12")), folder));
    fakes::write_file(folder / "bin/.env", "QUARNEL_X=1\n");
    const auto location = where();
    const auto end = fakes::run_killed_after_change(step, [&] {
      // The exit code separates an install that refused from one that was killed. _exit ends the
      // process at once, without running exit handlers set up by the test program.
      if (!install_package(package, "3.2.13", location)) ::_exit(3);
    });

    // Whatever the install had done, the program folder starts one version or the other, whole.
    const std::string version = start(exe);
    ASSERT_TRUE(version == "3.2.12\n" || version == "3.2.13\n") << "nothing starts";
    // The script's output and the VERSION file come from different files of the package, so their
    // agreement shows that the folder is not a mix of two versions.
    EXPECT_EQ(fakes::read_file(folder / "VERSION"), version);
    EXPECT_EQ(fakes::read_file(folder / "bin/.env"), "QUARNEL_X=1\n");
    seen.insert(version);
    // The next start removes whatever the install left beside it.
    shell::updater::remove_leftovers(location);
    EXPECT_EQ(fakes::entry_names(dir.path()), std::vector<std::string>{"quarnel"});
    if (end == fakes::TracedEnd::finished) {
      EXPECT_EQ(version, "3.2.13\n");
      break;
    }
  }
  // Both versions must have turned up: kills before the swap leave the old one and later ones the
  // new. Seeing only one would mean that the rounds never reached the other side of the swap.
  EXPECT_EQ(seen, (std::set<std::string>{"3.2.12\n", "3.2.13\n"}));
  EXPECT_GT(step, 10);  // every file the install writes was a point to die at
  // The last round finished without being killed, hence one less than the step count.
  RecordProperty("points_killed_at", step - 1);
}

// Records the install's file changes in order and finds the one that exchanges the two folders.
// Files not flushed before it could be lost in a power cut although the new folder already has the
// program's name.
TEST_F(UpdaterInstall, TheUsersFilesAreOnTheDiskBeforeTheFoldersTradeNames) {
  fakes::write_file(folder / ".env", "QUARNEL_Y=2\n");
  const fs::path package = packed(program("3.2.13", "new program"));
  const auto location = where();
  const auto changes = fakes::record_file_changes([&] {
    if (!install_package(package, "3.2.13", location)) ::_exit(3);
  });
  const auto exchange = std::ranges::find_if(changes, [](const auto& c) { return c.exchange; });
  ASSERT_NE(exchange, changes.end());
  ASSERT_EQ(exchange->to, folder.string());
  // The index of the exchange limits the search to the changes before it, so a flush that came
  // later does not count. The files were flushed under their staging names, which are the
  // exchange's source path.
  const auto flushed = fakes::flushed_files(changes, exchange - changes.begin());
  const fs::path staging = exchange->path;
  for (const char* relative : {".env", "bin/.env", "bin/quarnel", "VERSION"}) {
    SCOPED_TRACE(relative);
    EXPECT_TRUE(flushed.contains((staging / relative).string()));
  }
  EXPECT_EQ(fakes::read_file(folder / ".env"), "QUARNEL_Y=2\n");
  EXPECT_EQ(fakes::read_file(folder / "bin/.env"), "QUARNEL_X=1\n");
}

TEST_F(UpdaterInstall, AUserFileThatCannotBeCarriedStopsTheInstall) {
  // Past what the disk takes, as a full disk would refuse it; the package's files fit.
  const std::string big(64 * 1024, '#');
  // Replaces the small file from SetUp. Its 64 KiB are over the 16 KiB limit set below, while the
  // package's files are only a few bytes long.
  fakes::write_file(folder / "bin/.env", big);
  const fs::path package = packed(program("3.2.13", "new"));
  std::expected<void, std::string> installed;
  {
    // The limit holds only within this block, which is why the result is declared outside it. The
    // package was written before, and the checks run after the limit has gone.
    fakes::FileSizeLimit limit(16 * 1024);
    installed = install_package(package, "3.2.13", where());
  }
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with("carrying bin/.env into the new program folder: "))
      << installed.error();
  expect_unchanged();
  EXPECT_EQ(fakes::read_file(folder / "bin/.env"), big);
}

// Goes through the places a program can run from. Only a folder with VERSION beside bin/, inside a
// parent folder that can be written to, is accepted.
TEST_F(UpdaterInstall, OnlyAFolderOfItsOwnWithVersionCanBeReplaced) {
  EXPECT_TRUE(install_location(exe));
  // Run from a build folder: the program is not under bin/.
  fakes::write_file(dir / "build/quarnel", "p");
  EXPECT_FALSE(install_location(dir / "build/quarnel"));
  // Installed by the system under /usr: no VERSION beside bin/.
  fakes::write_file(dir / "usr/bin/quarnel", "p");
  auto system = install_location(dir / "usr/bin/quarnel");
  ASSERT_FALSE(system);
  EXPECT_NE(system.error().find("not installed in a folder of its own"), std::string::npos);
  if (::geteuid() != 0) {  // the super-user may write anywhere
    // Takes the write right from the parent folder, not from the program folder: the install puts
    // new names beside the program folder, which needs the right there.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto locked = install_location(exe);
    // Restored before the assertions, since a failed ASSERT leaves the test at once and the
    // temporary folder could then not be emptied.
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_FALSE(locked);
    EXPECT_NE(locked.error().find("not writable"), std::string::npos);
  }
}

}  // namespace
