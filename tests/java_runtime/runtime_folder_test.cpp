/*
 * Checks how runtime folders are named and located, when a runtime on disk counts as ready, and
 * how runtimes are picked by Java major. Names are tested in both directions: a folder name parsed
 * into a spec, and a component and major joined into a name or path. The disk tests build up one
 * temporary folder step by step, so the order of their writes matters.
 */
#include "java_runtime/runtime_folder.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "java_runtime/known_runtimes.hpp"

namespace {

namespace fs = std::filesystem;
using namespace java_runtime;

// The split is at the last "-java", and the rest must be a number of at most 255. So
// "a-java-java+17" gives component "a-java" and major 17, the plus sign being accepted. An empty
// component, no digits, or text after the digits gives nullopt.
TEST(RuntimeDirName, ParsesAtTheLastJavaSuffix) {
  struct Case {
    const char* name;
    std::optional<RuntimeSpec> spec;
  } cases[] = {
      {"jre-legacy-java8", RuntimeSpec{8, "jre-legacy"}},
      {"java-runtime-delta-java21", RuntimeSpec{21, "java-runtime-delta"}},
      {"a-java-java+17", RuntimeSpec{17, "a-java"}},
      {"x-java255", RuntimeSpec{255, "x"}},
      {"x-java256", std::nullopt},
      {"a-javaX", std::nullopt},
      {"-java8", std::nullopt},
      {"java8", std::nullopt},
      {"x-java", std::nullopt},
      {"x-java8.staging", std::nullopt},
      {"x-java-8", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_runtime_dir_name(c.name), c.spec);
  }
  EXPECT_EQ(runtime_dir_name("java-runtime-delta", 21), "java-runtime-delta-java21");
}

TEST(RuntimeDir, LivesUnderTheGameRootAndRefusesPathLikeComponents) {
  fakes::IsolatedHome home;
  EXPECT_EQ(runtime_dir(home.launcher_dir() / "game", "jre-legacy", 8),
            home.launcher_dir() / "game" / "runtimes" / "jre-legacy-java8");
  // The component becomes part of a folder name, so a separator, ".." or an empty string is
  // refused instead of leading to another folder.
  for (const char* bad : {"../evil", "a/b", "", ".."}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(runtime_dir(home.launcher_dir() / "game", bad, 8));
  }
}

TEST(JavaBinPath, BundleLayoutsWinOverBin) {
  fakes::TempDir dir;
  // Nothing exists in the folder yet: bin/java is the fallback and is returned without being
  // there.
  EXPECT_EQ(java_bin_path(dir.path()), dir / "bin/java");
  fakes::write_file(dir / "Contents/Home/bin/java", "");
  EXPECT_EQ(java_bin_path(dir.path()), dir / "Contents/Home/bin/java");
  fakes::write_file(dir / "jre.bundle/Contents/Home/bin/java", "");
  EXPECT_EQ(java_bin_path(dir.path()), dir / "jre.bundle/Contents/Home/bin/java");
  EXPECT_EQ(java_home_of(dir / "jre.bundle/Contents/Home/bin/java"),
            dir / "jre.bundle/Contents/Home");
}

TEST(RuntimeReadiness, ConfigAndModulesBoundaries) {
  fakes::TempDir dir;
  const fs::path home = dir.path();
  EXPECT_FALSE(is_runtime_ready(home, 8));

  // Java 8: the first jvm.cfg that exists decides, and no modules file is needed.
  fakes::write_file(home / "lib/amd64/jvm.cfg", "-server KNOWN\n");
  EXPECT_TRUE(is_runtime_ready(home, 8));
  // An empty file replaces the good one while a good lib/jvm.cfg is added, so a search that went
  // on past the empty file would wrongly pass.
  fakes::write_file(home / "lib/amd64/jvm.cfg", "");
  fakes::write_file(home / "lib/jvm.cfg", "-server KNOWN\n");
  EXPECT_FALSE(is_runtime_ready(home, 8));  // the empty amd64 one is the one that counts
  fs::remove(home / "lib/amd64/jvm.cfg");
  EXPECT_TRUE(is_runtime_ready(home, 8));

  // The config is good at this point, so only the absent modules file makes 17 fail.
  EXPECT_FALSE(is_runtime_ready(home, 17));
  // One byte under 1 MiB (1,048,575) is refused; exactly 1,048,576 passes.
  fakes::write_file(home / "lib/modules", std::string(1024 * 1024 - 1, 'm'));
  EXPECT_FALSE(is_runtime_ready(home, 17));
  fakes::write_file(home / "lib/modules", std::string(1024 * 1024, 'm'));
  EXPECT_TRUE(is_runtime_ready(home, 17));
  // The modules file stays large enough, so this failure comes from the empty config alone.
  fakes::write_file(home / "lib/jvm.cfg", "");
  EXPECT_FALSE(is_runtime_ready(home, 17));
}

TEST(KnownRuntimes, DefaultsAndMajorSelection) {
  EXPECT_EQ(default_runtime_specs(), (std::vector<RuntimeSpec>{{8, "jre-legacy"},
                                                               {17, "java-runtime-gamma"},
                                                               {21, "java-runtime-delta"},
                                                               {25, "java-runtime-epsilon"}}));
  // The result follows the order asked for and keeps repeats; 16 has no default runtime and is
  // dropped.
  const std::uint8_t majors[] = {21, 16, 8, 21};
  EXPECT_EQ(default_runtime_specs_for_majors(majors),
            (std::vector<RuntimeSpec>{
                {21, "java-runtime-delta"}, {8, "jre-legacy"}, {21, "java-runtime-delta"}}));
  // Here the order and the repeats come from the local list, not from the majors.
  const std::vector<RuntimeSpec> local{{25, "a"}, {21, "b"}, {8, "c"}, {21, "d"}};
  const std::uint8_t wanted[] = {21};
  EXPECT_EQ(filter_specs_by_majors(local, wanted),
            (std::vector<RuntimeSpec>{{21, "b"}, {21, "d"}}));
  // No majors wanted means no specs, not an absent filter.
  EXPECT_TRUE(filter_specs_by_majors(local, {}).empty());
}

}  // namespace
