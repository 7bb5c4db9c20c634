/*
 * Builds launch classpaths from hand-made version details and compares the resulting entries. The
 * cases settle which jar survives when a library is listed twice, whether native jars are listed,
 * and when the client jar closes the list. Libraries come from one helper, and another turns
 * absolute entries back into paths relative to the library folder. The last test expects an error
 * for a path that climbs out of that folder.
 */
#include "services/game/runtime/launch_prep/classpath.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::game::runtime::launch_prep;
using services::game::version_types::Library;
using services::game::version_types::LibraryArtifact;
using services::game::version_types::VersionDetail;

// The URL is empty, the SHA-1 absent and the size a dummy 1, because these tests depend only on
// the name and the path.
Library lib(const std::string& name, const std::string& path) {
  Library l;
  l.name = name;
  l.downloads.artifact = LibraryArtifact{path, "", std::nullopt, 1};
  return l;
}

// The relative path is computed from the text alone, so the base folder need not exist on disk. An
// entry outside it would show up with ".." and fail the comparison.
std::vector<std::string> names(const std::vector<fs::path>& entries, const fs::path& base) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.lexically_relative(base).string());
  return out;
}

TEST(LaunchClasspath, DuplicatesKeepTheFirstPlaceAndLwjglKeepsTheHigherVersion) {
  const fs::path libs = "/libs";
  // For example g:a:1, g:b:1, g:a:2 gives a-2.jar, b.jar: the replacement keeps slot 0 instead of
  // moving to the end.
  struct Case {
    const char* name;
    std::vector<Library> libraries;
    std::vector<std::string> expected;
  } cases[] = {
      {"a later library takes the earlier one's place",
       {lib("g:a:1", "a-1.jar"), lib("g:b:1", "b.jar"), lib("g:a:2", "a-2.jar")},
       {"a-2.jar", "b.jar"}},
      {"lwjgl 3.3.1 then 3.2.2: the higher stays",
       {lib("org.lwjgl:lwjgl:3.3.1", "l331.jar"), lib("g:b:1", "b.jar"),
        lib("org.lwjgl:lwjgl:3.2.2", "l322.jar")},
       {"l331.jar", "b.jar"}},
      {"lwjgl 3.2.2 then 3.3.1: the higher takes the place",
       {lib("org.lwjgl:lwjgl:3.2.2", "l322.jar"), lib("g:b:1", "b.jar"),
        lib("org.lwjgl:lwjgl:3.3.1", "l331.jar")},
       {"l331.jar", "b.jar"}},
      {"same path twice, classifier names placed by path",
       {lib("g:a:1", "a.jar"), lib("g:other:1", "a.jar"), lib("g:a:1:extra", "x.jar"),
        lib("g:a:1:extra", "x.jar"), lib(":noartifact:1", "n.jar")},
       {"a.jar", "x.jar", "n.jar"}},
      {"native jars stay off before 26",
       {lib("g:a:1", "a.jar"), lib("g:a:1:natives-linux", "a-1-natives-linux.jar")},
       {"a.jar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VersionDetail detail;
    detail.libraries = c.libraries;
    // The detail has no asset index and the client jar is not expected to exist, so the expected
    // lists hold libraries only.
    auto cp = build_launch_classpath(detail, libs, "1.20.1", "/root/none.jar");
    ASSERT_TRUE(cp.has_value()) << cp.error();
    EXPECT_EQ(names(cp->entries(), libs), c.expected);
  }
}

TEST(LaunchClasspath, NativesFrom26AndTheClientJarLast) {
  fakes::TempDir dir;
  VersionDetail detail;
  detail.libraries = {lib("g:a:1", "a.jar"), lib("g:a:1:natives-linux", "a-1-natives-linux.jar")};
  const fs::path jar = dir / "26.1.jar";
  // The jar has not been written yet, so just the two libraries are listed.
  auto without_jar = build_launch_classpath(detail, dir.path(), "26.1", jar);
  EXPECT_EQ(names(without_jar->entries(), dir.path()),
            (std::vector<std::string>{"a.jar", "a-1-natives-linux.jar"}));
  fakes::write_file(jar, "jar");
  auto with_jar = build_launch_classpath(detail, dir.path(), "26.1", jar);
  EXPECT_EQ(with_jar->entries().back(), jar);
  EXPECT_EQ(classpath_text(with_jar->entries()), (dir / "a.jar").string() + ":" +
                                                     (dir / "a-1-natives-linux.jar").string() +
                                                     ":" + jar.string());
  // With an asset index the client jar is listed even before it exists.
  fs::remove(jar);
  detail.assetIndex.emplace();
  EXPECT_EQ(build_launch_classpath(detail, dir.path(), "26.1", jar)->entries().back(), jar);
}

TEST(LaunchClasspath, ALibraryPathLeavingTheFolderIsRefused) {
  VersionDetail detail;
  // One bad path fails the whole build; the library is not silently dropped.
  detail.libraries = {lib("g:a:1", "../../outside.jar")};
  EXPECT_FALSE(build_launch_classpath(detail, "/libs", "1.20.1", "/root/x.jar").has_value());
}

}  // namespace
