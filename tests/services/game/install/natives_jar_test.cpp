/*
 * Unpacks native library jars into temporary folders and checks which entries arrive, which are
 * passed over and what remains after a failure. The archives are built in memory with chosen entry
 * names, links and contents, written to disk and handed to extract_natives_jar. Results are
 * compared as whole file lists, so an unexpected extra file fails a test just as a missing one
 * does. One test goes through extract_version_natives, which chooses the target folder before
 * unpacking.
 */
#include "services/game/runtime/downloads/natives_jar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "fakes/zip_names.hpp"
#include "services/game/runtime/launch_prep/version_natives.hpp"
#include "zip_builder.hpp"

namespace {

namespace fs = std::filesystem;
using install_test::make_zip;
using services::game::runtime::downloads::extract_natives_jar;

// Gives paths relative to root, sorted because directory iteration has no fixed order. A missing
// root yields an empty list, where the iterator itself would throw. Links to files would be listed
// too, since is_regular_file follows them.
std::vector<fs::path> files_below(const fs::path& root) {
  std::vector<fs::path> found;
  if (!fs::exists(root)) return found;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) found.push_back(fs::relative(e.path(), root));
  std::sort(found.begin(), found.end());
  return found;
}

TEST(NativesJar, UnpacksLibrariesAndSkipsManifestAndEscapes) {
  fakes::TempDir dir;
  const fs::path jar = dir / "lwjgl-natives-linux.jar";
  // Only the exact spelling META-INF is left out; the lower-case folder is unpacked like any
  // other. The last three names point outside the target, by a leading parent step, by an absolute
  // path, and by climbing out from a subfolder.
  fakes::write_file(jar, make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                                   {"linux/", ""},
                                   {"linux/x64/liblwjgl.so", "ELF-bytes"},
                                   {"meta-inf/kept.txt", "lower case is no manifest"},
                                   {"../escaped.so", "outside"},
                                   {"/absolute.so", "outside"},
                                   {"a/../../climbed.so", "outside"}}));
  // Nested one level deeper than needed: "../escaped.so" and "a/../../climbed.so" would both land
  // in sandbox, where the second listing would show them.
  const fs::path out = dir / "sandbox" / "natives";

  ASSERT_TRUE(extract_natives_jar(jar, out).has_value());
  EXPECT_EQ(files_below(out),
            (std::vector<fs::path>{"linux/x64/liblwjgl.so", "meta-inf/kept.txt"}));
  EXPECT_EQ(fakes::read_file(out / "linux/x64/liblwjgl.so"), "ELF-bytes");
  EXPECT_EQ(files_below(dir / "sandbox"),
            (std::vector<fs::path>{"natives/linux/x64/liblwjgl.so", "natives/meta-inf/kept.txt"}));
  EXPECT_FALSE(fs::exists("/absolute.so"));

  // A second run overwrites what the first wrote.
  fakes::write_file(out / "linux/x64/liblwjgl.so", "changed");
  ASSERT_TRUE(extract_natives_jar(jar, out).has_value());
  EXPECT_EQ(fakes::read_file(out / "linux/x64/liblwjgl.so"), "ELF-bytes");
}

TEST(NativesJar, Utf8NamesAreUnpackedWhateverTheLocale) {
  fakes::TempDir dir;
  fakes::write_file(dir / "n.jar",
                    fakes::raw_zip({{"linux/Ünïcode/liblwjgl.so", "ELF", fakes::ZIP_UTF8_FLAG}}));
  fakes::in_each_locale([&](const std::string& locale) {
    // A folder for each locale, so a run cannot pass on the files of the one before it.
    const fs::path out = dir / ("natives-" + locale);
    ASSERT_TRUE(extract_natives_jar(dir / "n.jar", out).has_value());
    EXPECT_EQ(files_below(out), std::vector<fs::path>{"linux/Ünïcode/liblwjgl.so"});
  });
}

TEST(NativesJar, FailuresNameTheirStep) {
  fakes::TempDir dir;
  fakes::write_file(dir / "text.jar", "this is not a zip archive at all");

  auto missing = extract_natives_jar(dir / "absent.jar", dir / "out");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("Не удалось открыть jar: ")) << missing.error();

  // The file opens, but is no archive, so the message changes from the opening step to the zip
  // step. Neither call may have created the output folder.
  auto not_zip = extract_natives_jar(dir / "text.jar", dir / "out");
  ASSERT_FALSE(not_zip.has_value());
  EXPECT_TRUE(not_zip.error().starts_with("Ошибка zip: ")) << not_zip.error();
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(NativesJar, EmptyJarCreatesNothing) {
  fakes::TempDir dir;
  fakes::write_file(dir / "empty.jar", make_zip({}));
  // An archive without entries is a success, and the target folder is not created just for it.
  auto done = extract_natives_jar(dir / "empty.jar", dir / "out");
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(NativesJar, VersionNativesGoWhereTheLaunchRuleSays) {
  fakes::TempDir dir;
  fakes::write_file(dir / "n.jar", make_zip({{"libjna.so", "x"}}));
  // For 1.20.1 the library goes straight into the given folder; for 26.1-snapshot the jna library
  // goes into a jna subfolder of it.
  services::game::runtime::launch_prep::extract_version_natives(
      dir / "n.jar", dir / "old", "1.20.1", "org.lwjgl:lwjgl:3", "lwjgl-natives.jar");
  services::game::runtime::launch_prep::extract_version_natives(
      dir / "n.jar", dir / "new", "26.1-snapshot", "net.java.dev.jna:jna:5", "jna-5.jar");
  EXPECT_TRUE(fs::exists(dir / "old" / "libjna.so"));
  EXPECT_TRUE(fs::exists(dir / "new" / "jna" / "libjna.so"));
  // A broken jar is no failure of the caller.
  services::game::runtime::launch_prep::extract_version_natives(dir / "absent.jar", dir / "old",
                                                                "1.20.1", "x", "y");
}

// Past the ratio-free 4 MiB and some thousand times its compressed size.
const std::string BOMB(5u << 20, '\0');

// Entries are unpacked in archive order, so the two before the bomb are written, the bomb is
// refused while it unpacks, and the one after it is never reached. The 5 MiB of zeros lie above
// the 4 MiB up to which the ratio does not matter.
TEST(NativesJar, ABombStopsAtItsBoundAndTheEntriesBeforeItStay) {
  fakes::TempDir dir;
  const fs::path jar = dir / "bomb-natives.jar";
  fakes::write_file(jar, make_zip({{"linux/liblwjgl.so", "new library"},
                                   {"linux/extra.so", "new"},
                                   {"linux/huge.so", BOMB},
                                   {"linux/after.so", "never reached"}}));
  const fs::path out = dir / "natives";
  // An older copy that the first entry replaces; the later failure must not bring it back.
  fakes::write_file(out / "linux/liblwjgl.so", "an older library");

  auto refused = extract_natives_jar(jar, out);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(
      "Ошибка копирования: архив bomb-natives.jar при распаковке превышает свой размер ("))
      << refused.error();
  EXPECT_TRUE(refused.error().ends_with(") больше чем в 50 раз")) << refused.error();
  // Nothing of the bomb itself is left, not even its temporary file.
  EXPECT_EQ(fakes::read_file(out / "linux/liblwjgl.so"), "new library");
  // Lists whatever is in the folder, so a leftover temporary file would show up here, as would
  // after.so.
  EXPECT_EQ(fakes::entry_names(out / "linux"),
            (std::vector<std::string>{"extra.so", "liblwjgl.so"}));
}

TEST(NativesJar, LinksArePassedOverAndAFailureKeepsWhatWasWritten) {
  fakes::TempDir dir;
  const fs::path jar = dir / "links-natives.jar";
  // The link "lib" comes before a file stored below that name. As the link is not created, lib
  // becomes a real folder and libglfw.so is written into it. The other link is dropped and no file
  // takes its place.
  fakes::write_file(jar, make_zip({{"liblwjgl.so", "lwjgl"},
                                   {"lib", "", false, "lib64"},
                                   {"lib/libglfw.so", "glfw"},
                                   {"libopenal.so", "", false, "/etc/passwd"},
                                   {"libjemalloc.so", "jemalloc"}}));
  const fs::path out = dir / "natives";
  ASSERT_TRUE(extract_natives_jar(jar, out)) << "links are no failure";
  EXPECT_EQ(files_below(out),
            (std::vector<fs::path>{"lib/libglfw.so", "libjemalloc.so", "liblwjgl.so"}));
  for (const auto& e : fs::recursive_directory_iterator(out))
    EXPECT_FALSE(e.is_symlink()) << e.path();

  // A file that cannot be written ends the extraction, and what came before it stays.
  const fs::path again = dir / "again";
  // A folder that is not empty stands where libglfw.so should go, so the file cannot take its
  // place. The jar order puts liblwjgl.so before this point and libjemalloc.so after it.
  fs::create_directories(again / "lib/libglfw.so/a folder in the way");
  auto failed = extract_natives_jar(jar, again);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Ошибка создания файла: ")) << failed.error();
  EXPECT_EQ(fakes::read_file(again / "liblwjgl.so"), "lwjgl");
  EXPECT_FALSE(fs::exists(again / "libjemalloc.so"));
}

}  // namespace
