/*
 * Runs the library check and the natives preparation against a temporary library folder and a fake
 * HTTP server. Each test registers replies, puts good, damaged or no files on disk, and calls the
 * step a launch would call. It then inspects both the files and the number of requests, since a
 * needless download is as much a failure as a missing one. The natives tests add a versions folder
 * and follow a jar from download through verification to unpacking.
 */
#include "services/game/runtime/launch_prep/library_check.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/fake_server.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/sha1.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/runtime/launch_prep/natives_prep.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::game::runtime::launch_prep;
using services::game::version_types::Library;
using services::game::version_types::LibraryArtifact;
using services::game::version_types::VersionDetail;

// Gives the lower-case hex digest that a version would declare for these bytes.
std::string sha1_of(const std::string& bytes) {
  infra::sha1::Hasher h;
  h.update(bytes);
  return h.finish_hex();
}

class LaunchLibraries : public ::testing::Test {
 protected:
  // The variable outlives the test within the process, so each setup overwrites it with the
  // address of its own server.
  void SetUp() override { setenv("QUARNEL_MAVEN_MIRROR_URL", server.url("/mirror").c_str(), 1); }

  // Registers the reply and returns the matching library, so the declared size, and the SHA-1 when
  // requested, agree with the served bytes. Without a URL the artifact carries two spaces and the
  // reply sits under /mirror/, so the download succeeds only if a blank URL counts as none and the
  // mirror is used instead.
  Library served(const std::string& name, const std::string& path, const std::string& bytes,
                 bool with_sha1, bool with_url = true) {
    server.on_get((with_url ? "/own/" : "/mirror/") + path, {fakes::Reply::ok(bytes)});
    Library l;
    l.name = name;
    l.downloads.artifact =
        LibraryArtifact{path, with_url ? server.url("/own/" + path) : "  ",
                        with_sha1 ? std::optional(sha1_of(bytes)) : std::nullopt, bytes.size()};
    return l;
  }

  fakes::TempDir libs;
  fakes::FakeServer server;
  fakes::RecordingAppHandle app;
};

TEST_F(LaunchLibraries, DownloadsWhatIsMissingEmptyOrCorruptAndKeepsWhatVerifies) {
  VersionDetail detail;
  // Each library isolates one reason to download. The empty one declares no SHA-1, so its zero
  // length alone must trigger the request. The corrupt one holds "wrong" where "right" is served:
  // both are five bytes, so a size comparison would miss it and only the SHA-1 tells them apart.
  detail.libraries = {served("g:missing:1", "missing.jar", "m", true),
                      served("g:empty:1", "empty.jar", "e", false),
                      served("g:corrupt:1", "corrupt.jar", "right", true),
                      served("g:good:1", "good.jar", "good", true),
                      served("g:mirror:1", "mirror.jar", "from mirror", false, false)};
  // An upper-case SHA-1 matches the lower-case digest.
  auto& good_sha = detail.libraries[3].downloads.artifact->sha1;
  // Edits the digest inside the list through a reference, which has to be finished before the
  // push_back below, as growing the vector may invalidate it.
  for (char& c : *good_sha) c = static_cast<char>(std::toupper(c));
  Library elsewhere = served("g:elsewhere:1", "elsewhere.jar", "x", false);
  // The only rule allows Windows, so on Linux the library does not apply and its jar must not be
  // requested, although the server could deliver it.
  elsewhere.rules = {{"allow", services::game::version_types::OsRule{"windows", std::nullopt}}};
  detail.libraries.push_back(elsewhere);
  fakes::write_file(libs / "empty.jar", "");
  fakes::write_file(libs / "corrupt.jar", "wrong");
  fakes::write_file(libs / "good.jar", "good");

  auto done = ensure_library_artifacts_present_for_launch(app, detail, libs.path(), "1.20.1");
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_EQ(fakes::read_file(libs / "missing.jar"), "m");
  EXPECT_EQ(fakes::read_file(libs / "empty.jar"), "e");
  EXPECT_EQ(fakes::read_file(libs / "corrupt.jar"), "right");
  EXPECT_EQ(fakes::read_file(libs / "mirror.jar"), "from mirror");
  // The copy on disk verified, so no request was made.
  EXPECT_EQ(server.count("GET", "/own/good.jar"), 0u);
  EXPECT_EQ(server.count("GET", "/own/elsewhere.jar"), 0u);
  EXPECT_FALSE(app.events_named("download-progress").empty());
}

TEST_F(LaunchLibraries, ABodyLongerThanTheDeclaredSizeIsRefusedAndFetchedAgain) {
  VersionDetail detail;
  detail.libraries = {served("g:sized:1", "sized.jar", "four", false)};
  // Replaces the reply registered by served() with a sequence: the first request gets the long
  // body, the second the right one. With no SHA-1 declared, the size of 4 is all that can expose
  // the first body.
  server.on_get("/own/sized.jar", {fakes::Reply::ok("far longer than the four declared bytes"),
                                   fakes::Reply::ok("four")});
  auto done = ensure_library_artifacts_present_for_launch(app, detail, libs.path(), "v");
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_EQ(fakes::read_file(libs / "sized.jar"), "four");
  EXPECT_EQ(server.count("GET", "/own/sized.jar"), 2u);
}

TEST_F(LaunchLibraries, AFailedDownloadOrAPathOutsideTheFolderStopsTheLaunch) {
  VersionDetail detail;
  Library broken;
  broken.name = "g:broken:1";
  // The path climbs one level above the library folder. The checks below want an error, no file
  // there and no request at all, so the path has to be refused before any download starts.
  broken.downloads.artifact = LibraryArtifact{"../escape.jar", server.url("/x"), std::nullopt, 1};
  detail.libraries = {broken};
  EXPECT_FALSE(ensure_library_artifacts_present_for_launch(app, detail, libs.path(), "v"));
  EXPECT_FALSE(fs::exists(libs.path().parent_path() / "escape.jar"));
  EXPECT_EQ(server.count("GET", "/x"), 0u);
}

// A native library of the version whose jar the version lists with its SHA-1.
Library glfw_natives(const std::string& url, const std::string& jar) {
  Library native;
  native.name = "org.lwjgl:lwjgl-glfw:3.2.2";
  // The value for "linux" is the key looked up in the classifiers below, so the two strings must
  // stay equal.
  native.natives = std::map<std::string, nlohmann::json>{{"linux", "natives-linux"}};
  native.downloads.classifiers = std::map<std::string, LibraryArtifact>{
      {"natives-linux", {"glfw-natives-linux.jar", url, sha1_of(jar), jar.size()}}};
  return native;
}

TEST_F(LaunchLibraries, NativesComeFromPresentJarsAndAreDownloadedOnlyWhileTheFolderIsEmpty) {
  fakes::TempDir versions;
  const std::string jar =
      install_test::make_zip({{"META-INF/MANIFEST.MF", "m"}, {"libglfw.so", "native"}});
  server.on_get("/own/glfw.jar", {fakes::Reply::ok(jar)});
  VersionDetail detail;
  detail.libraries = {glfw_natives(server.url("/own/glfw.jar"), jar)};

  // Neither the jar nor the natives folder exists yet, so this call has to download, verify and
  // unpack.
  auto first = prepare_natives_for_launch(app, detail, libs.path(), versions.path(), "1.12.2");
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, versions / "1.12.2/natives");
  EXPECT_EQ(fakes::read_file(*first / "libglfw.so"), "native");
  // The jar does contain a META-INF entry; it is left out when unpacking.
  EXPECT_FALSE(fs::exists(*first / "META-INF"));
  EXPECT_EQ(server.count("GET", "/own/glfw.jar"), 1u);

  // Unpacked again from the present jar on the next launch, with no request.
  fs::remove(*first / "libglfw.so");
  ASSERT_TRUE(prepare_natives_for_launch(app, detail, libs.path(), versions.path(), "1.12.2"));
  EXPECT_EQ(fakes::read_file(*first / "libglfw.so"), "native");
  EXPECT_EQ(server.count("GET", "/own/glfw.jar"), 1u);
}

// A jar that stopped unpacking part-way left some of its libraries: the folder holds files and
// is still not ready, so the launch fetches the jar again by its SHA-1 and unpacks it whole.
TEST_F(LaunchLibraries, NativesThatDidNotUnpackWholeAreFetchedAgainAndUnpackedWhole) {
  fakes::TempDir versions;
  // This whole jar supplies the declared SHA-1 and size, so the damaged copy written below cannot
  // verify against them.
  const std::string jar =
      install_test::make_zip({{"libglfw.so", "glfw"}, {"libopenal.so", "openal"}});
  server.on_get("/own/glfw.jar", {fakes::Reply::ok(jar)});
  VersionDetail detail;
  detail.libraries = {glfw_natives(server.url("/own/glfw.jar"), jar)};
  // A broken copy: its second entry inflates past the natives' bound, after the first is written.
  fakes::write_file(libs / "glfw-natives-linux.jar",
                    install_test::make_zip({{"libglfw.so", "broken glfw"},
                                            {"libhuge.so", std::string(5u << 20, '\0')},
                                            {"libopenal.so", "never reached"}}));

  // The damaged copy gets as far as writing libglfw.so and stops at the 5 MiB libhuge.so. The one
  // request counted below is the fetch of the whole jar.
  auto natives = prepare_natives_for_launch(app, detail, libs.path(), versions.path(), "1.12.2");
  ASSERT_TRUE(natives.has_value()) << natives.error();
  // The text "broken glfw" from the first attempt must be gone, so unpacking again has to
  // overwrite files that already exist.
  EXPECT_EQ(fakes::read_file(*natives / "libglfw.so"), "glfw");
  EXPECT_EQ(fakes::read_file(*natives / "libopenal.so"), "openal");
  EXPECT_FALSE(fs::exists(*natives / "libhuge.so"));
  EXPECT_EQ(server.count("GET", "/own/glfw.jar"), 1u);
}

// A jar that verifies and still cannot be unpacked whole stops the launch with the reason,
// instead of starting the game on the half of its natives that was written.
TEST_F(LaunchLibraries, NativesThatCannotBeUnpackedWholeStopTheLaunch) {
  fakes::TempDir versions;
  const std::string jar =
      install_test::make_zip({{"libglfw.so", "glfw"}, {"lib/libopenal.so", "openal"}});
  VersionDetail detail;
  detail.libraries = {glfw_natives(server.url("/own/glfw.jar"), jar)};
  // The copy on disk is the declared jar itself, so its SHA-1 matches and fetching it again could
  // not help.
  fakes::write_file(libs / "glfw-natives-linux.jar", jar);
  // A folder stands where libopenal.so should be written, and it is not empty, so it cannot simply
  // be replaced by a file. The entry before it, libglfw.so, has nothing in its way.
  fs::create_directories(versions / "1.12.2/natives/lib/libopenal.so/a folder in the way");

  auto natives = prepare_natives_for_launch(app, detail, libs.path(), versions.path(), "1.12.2");
  ASSERT_FALSE(natives.has_value());
  // Only the start of the message is compared: it names the jar and the failed file creation,
  // while the remainder may vary.
  EXPECT_TRUE(natives.error().starts_with("Не удалось распаковать natives " +
                                          (libs / "glfw-natives-linux.jar").string() +
                                          ": Ошибка создания файла: "))
      << natives.error();
  EXPECT_EQ(server.count("GET", "/own/glfw.jar"), 0u);
}

}  // namespace
