// Installed versions, imported custom versions and installed loader profiles, on a real game
// root in an isolated home.
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/temp_dir.hpp"
#include "services/game/files.hpp"
#include "services/game/install/custom_import.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/versions/install_state.hpp"
#include "services/game/versions/installed_versions.hpp"
#include "services/game/versions/loader_profiles.hpp"

namespace {

namespace fs = std::filesystem;
namespace install = services::game::install;
namespace versions = services::game::versions;
using fakes::read_file;
using fakes::write_file;
using services::game::version_types::FabricProfile;

using Strings = std::vector<std::string>;

// Works on files alone, without a server. The two path helpers repeat the layout that the code
// under test derives from the home, and the first test compares root() with get_game_root_dir().
class Installed : public ::testing::Test {
 protected:
  fs::path root() const { return home.launcher_dir() / "game"; }
  fs::path versions_dir() const { return root() / "versions"; }

  // A loader profile in versions/<folder>/profile.json.
  void add_profile(
      const std::string& folder, const std::string& id, const std::string& parent,
      const std::string& main_class = "net.fabricmc.loader.impl.launch.knot.KnotClient") {
    // Writing to a folder that already has a profile replaces it, which a later test uses to turn
    // a usable profile into a legacy one by changing its main class.
    write_file(versions_dir() / folder / "profile.json",
               services::game::version_types::write_fabric_profile(
                   FabricProfile{id, parent, main_class, {}, {}}));
  }

  fakes::IsolatedHome home;
};

TEST_F(Installed, AnEmptyGameRootHasNothingInstalled) {
  EXPECT_EQ(versions::list_installed_versions(), Strings{});
  EXPECT_EQ(versions::read_custom_version_summaries({}).value().size(), 0u);
  EXPECT_EQ(versions::list_installed_fabric_game_versions(), Strings{});
  EXPECT_EQ(versions::list_installed_quilt_game_versions(), Strings{});
  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20.1", std::nullopt), std::nullopt);
  EXPECT_EQ(versions::get_installed_quilt_profile_id("1.20.1", std::nullopt), std::nullopt);
  EXPECT_EQ(services::game::files::get_game_root_dir(), root().string());
  // The queries above only read. None of them may create the game root as a side effect.
  EXPECT_FALSE(fs::exists(root()));
}

// A version is installed once the record its installation writes last is there: its JSON or a
// loader profile, without the mark of an installer run that has not succeeded. A client jar in the
// game root, fetched first, is alone an installation stopped on the way.
TEST_F(Installed, AVersionIsInstalledOnceItsInstallationWroteItsLastRecord) {
  write_file(root() / "stopped.jar", "");  // a vanilla install paused after its jar
  // Neither this file, with its extension in capitals, nor the directory named x.jar below counts
  // as a client jar, so both are missing from the unfinished list.
  write_file(root() / "Foo.JAR", "");
  fs::create_directories(root() / "x.jar");
  // An older release's install, and one whose jar lies beside it.
  write_file(versions_dir() / "1.20.1" / "1.20.1.json", "{}");
  // A jar in the root means unfinished only while the version has no record. Here the JSON exists,
  // so 1.20.1 is finished.
  write_file(root() / "1.20.1.jar", "");
  // Another launcher's install in a shared game root: its jar in the version's folder.
  write_file(versions_dir() / "1.19" / "1.19.json", "{}");
  write_file(versions_dir() / "1.19" / "1.19.jar", "");
  // A profile.json is record enough, without a JSON named after the folder.
  add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1");
  // A Forge installer that wrote its JSON and failed.
  write_file(versions_dir() / "1.20.1-forge-47.2.0" / "1.20.1-forge-47.2.0.json", "{}");
  // The mark outweighs the JSON beside it, so this version moves from the installed list to the
  // unfinished one.
  write_file(versions_dir() / "1.20.1-forge-47.2.0" / std::string(versions::UNFINISHED_MARK), "");
  fs::create_directories(versions_dir() / "empty");
  // The JSON must bear the folder's name. This folder and the empty one appear in neither list.
  write_file(versions_dir() / "stray" / "other.json", "{}");
  EXPECT_EQ(versions::list_installed_versions(),
            (Strings{"1.19", "1.20.1", "fabric-loader-0.15.11-1.20.1"}));
  EXPECT_EQ(versions::list_unfinished_versions(), (Strings{"1.20.1-forge-47.2.0", "stopped"}));

  // Asks about one id at a time and has to agree with the two listings. An id with no trace on
  // disk is absent, which is not the same as unfinished.
  const auto state = [&](const std::string& id) {
    return versions::install_state(root(), versions_dir(), id);
  };
  EXPECT_EQ(state("stopped"), versions::InstallState::unfinished);
  EXPECT_EQ(state("1.20.1"), versions::InstallState::finished);
  EXPECT_EQ(state("1.20.1-forge-47.2.0"), versions::InstallState::unfinished);
  EXPECT_EQ(state("never"), versions::InstallState::absent);

  // Names that are not UTF-8 name no version and fail neither listing.
  write_file(root() / std::string("bad\xff.jar"), "");
  write_file(versions_dir() / std::string("bad\xff") / "profile.json", "{}");
  // The counts are the same as before the two names were added.
  EXPECT_EQ(versions::list_installed_versions().value().size(), 3u);
  EXPECT_EQ(versions::list_unfinished_versions().value().size(), 2u);

  // The install that finishes clears its mark.
  ASSERT_TRUE(versions::clear_unfinished(versions_dir(), "1.20.1-forge-47.2.0"));
  // The JSON was there all along, so removing the mark is enough to finish the version.
  EXPECT_EQ(state("1.20.1-forge-47.2.0"), versions::InstallState::finished);
  // Clearing a mark that is already gone succeeds, so the call may be repeated.
  EXPECT_TRUE(versions::clear_unfinished(versions_dir(), "1.20.1-forge-47.2.0"));
}

TEST_F(Installed, ImportCopiesTheJsonMarksItAndCopiesTheJar) {
  fakes::TempDir picked;
  write_file(picked / "MyPack.json", R"({"mainClass": "a.B", "extra": 1})");
  write_file(picked / "client.jar", "PK-jar");
  auto id = install::import_custom_version((picked / "MyPack.json").string(),
                                           (picked / "client.jar").string());
  ASSERT_TRUE(id) << id.error();
  // The id comes from the name of the JSON file, as the content holds no id.
  EXPECT_EQ(*id, "MyPack");
  // The copy is byte for byte: the unknown field and the spacing survive, which they might not if
  // the JSON were parsed and written again.
  EXPECT_EQ(read_file(versions_dir() / "MyPack" / "MyPack.json"),
            R"({"mainClass": "a.B", "extra": 1})");
  EXPECT_EQ(read_file(versions_dir() / "MyPack" / ".custom"), "MyPack");
  // The jar goes to the game root and takes the version's id in place of its own name, client.
  // That is why the version's folder below holds two entries, the JSON and the marker.
  EXPECT_EQ(read_file(root() / "MyPack.jar"), "PK-jar");
  // Nothing but the three files is left behind.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(versions_dir() / "MyPack"), fs::directory_iterator{}),
      2);

  // The stem is trimmed, inner spaces stay.
  write_file(picked / "My Pack .json", R"({"mainClass": "a.B"})");
  EXPECT_EQ(install::import_custom_version((picked / "My Pack .json").string(), std::nullopt),
            "My Pack");

  // Importing the installed file onto itself keeps it whole.
  const auto installed = versions_dir() / "MyPack" / "MyPack.json";
  // Source and destination are the same file here. A copy that emptied the destination before
  // reading the source would lose the content.
  EXPECT_EQ(install::import_custom_version(installed.string(), std::nullopt), "MyPack");
  EXPECT_EQ(read_file(installed), R"({"mainClass": "a.B", "extra": 1})");
}

TEST_F(Installed, ImportRefusals) {
  fakes::TempDir picked;
  // Valid content does not help: the name alone, shaped like a loader profile, gets it refused.
  write_file(picked / "1.20.1-forge-47.2.0.json", R"({"mainClass": "a.B"})");
  write_file(picked / "Broken.json", R"({"libraries": []})");
  // The stem of this name is two dots. Used as a folder name under versions, it would lead back to
  // the game root.
  write_file(picked / "...json", R"({"mainClass": "a.B"})");
  write_file(picked / "Jarless.json", R"({"mainClass": "a.B"})");
  // The stem is a single space, which trimming turns into an empty id.
  write_file(picked / " .json", R"({"mainClass": "a.B"})");
  struct Case {
    std::string json;
    std::optional<std::string> jar;
    std::string message;
  };
  // Each case fails at another check or in another way. A directory in place of the JSON gets the
  // same message as a missing file, and column 16 in the Broken.json case is the closing bracket
  // of its empty list.
  const Case cases[] = {
      {(picked / "missing.json").string(), std::nullopt,
       "Файл version.json не найден: " + (picked / "missing.json").string()},
      {picked.path().string(), std::nullopt,
       "Файл version.json не найден: " + picked.path().string()},
      {(picked / " .json").string(), std::nullopt,
       "Не удалось определить id версии из имени JSON-файла"},
      {(picked / "1.20.1-forge-47.2.0.json").string(), std::nullopt,
       "Имя версии не должно совпадать с профилем mod loader"},
      {(picked / "Broken.json").string(), std::nullopt,
       "Некорректный JSON версии Minecraft: missing field `mainClass` at line 1 column 16"},
      {(picked / "...json").string(), std::nullopt, "Некорректный идентификатор: \"..\""},
      {(picked / "Jarless.json").string(), (picked / "none.jar").string(),
       "JAR не найден: " + (picked / "none.jar").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = install::import_custom_version(c.json, c.jar);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
  // The jar step failed last: the version stays imported without a jar.
  EXPECT_EQ(versions::list_installed_versions(), (Strings{"Jarless"}));
  // The name the jar would have had for the id of two dots.
  EXPECT_FALSE(fs::exists(root() / "...jar"));
}

TEST_F(Installed, CustomVersionsAreMarkedOrUnknownToTheManifest) {
  // Known to the manifest and not marked, so not custom. The marker in 1.20.2 makes that one
  // custom in spite of its known id, and Zeta needs no marker because the manifest does not know
  // it.
  write_file(versions_dir() / "1.20.1" / "1.20.1.json", "{}");
  write_file(versions_dir() / "1.20.2" / "1.20.2.json", "{}");
  write_file(versions_dir() / "1.20.2" / ".custom", "1.20.2");
  write_file(versions_dir() / "Zeta" / "Zeta.json", "{}");
  write_file(versions_dir() / "Alpha" / "Alpha.json", "{}");
  // A loader profile in the folder rules Alpha out, although its id is unknown to the manifest.
  // The Quilt folder below has no such file and is ruled out by its name.
  write_file(versions_dir() / "Alpha" / "profile.json", "{}");
  write_file(versions_dir() / "quilt-loader-0.26.0-1.20.1" / "quilt-loader-0.26.0-1.20.1.json",
             "{}");
  // The argument holds the ids that the manifest knows.
  auto customs = versions::read_custom_version_summaries({"1.20.1", "1.20.2"});
  ASSERT_TRUE(customs) << customs.error();
  Strings ids;
  for (const auto& c : *customs) {
    ids.push_back(c.id);
    EXPECT_EQ(c.version_type, "custom");
    EXPECT_EQ(c.url, "");
    EXPECT_FALSE(c.release_time.empty());
  }
  // Zeta's JSON was written after that of 1.20.2, so newest first puts it ahead.
  EXPECT_EQ(ids, (Strings{"Zeta", "1.20.2"}));
}

TEST_F(Installed, NewestUsableFabricProfileOfAGameVersion) {
  add_profile("fabric-loader-0.14.22-1.20.1", "fabric-loader-0.14.22-1.20.1", "1.20.1");
  add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1");
  add_profile("fabric-loader-0.16.0-1.20.2", "fabric-loader-0.16.0-1.20.2", "1.20.2");
  add_profile("quilt-loader-0.26.0-1.20.1", "quilt-loader-0.26.0-1.20.1", "1.20.1");
  // Neither the cut-off JSON nor the blank file may make a query fail. They are passed over like
  // folders without a profile.
  write_file(versions_dir() / "damaged" / "profile.json", "{\"id\": ");
  write_file(versions_dir() / "blank" / "profile.json", "  \n");

  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20.1", std::nullopt),
            "fabric-loader-0.15.11-1.20.1");
  // A partial loader version is enough: 0.14 finds 0.14.22, although 0.15.11 is newer.
  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20.1", "0.14"),
            "fabric-loader-0.14.22-1.20.1");
  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20.1", "0.15"),
            "fabric-loader-0.15.11-1.20.1");
  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20.1", "0.17"), std::nullopt);
  // The game version has to match as a whole. 1.20 does not find the profiles of 1.20.1.
  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20", std::nullopt), std::nullopt);
  // An empty loader version asks for no particular one, just as nullopt does.
  EXPECT_EQ(versions::get_installed_quilt_profile_id("1.20.1", ""), "quilt-loader-0.26.0-1.20.1");
  // Two Fabric profiles serve 1.20.1, yet it is listed once. The Quilt profile does not count
  // here.
  EXPECT_EQ(versions::list_installed_fabric_game_versions(), (Strings{"1.20.1", "1.20.2"}));
  EXPECT_EQ(versions::list_installed_quilt_game_versions(), (Strings{"1.20.1"}));

  // A legacy profile counts as not installed: the older one serves, and with both legacy none.
  add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1",
              "net.fabricmc.loader.launch.knot.KnotClient");
  // The legacy main class lacks the impl part of the package name. The profile keeps its folder,
  // id and parent, so the main class alone is what rules it out.
  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20.1", std::nullopt),
            "fabric-loader-0.14.22-1.20.1");
  add_profile("fabric-loader-0.14.22-1.20.1", "fabric-loader-0.14.22-1.20.1", "1.20.1",
              "net.fabricmc.loader.launch.knot.KnotClient");
  EXPECT_EQ(versions::get_installed_fabric_profile_id("1.20.1", std::nullopt), std::nullopt);
  // With both of its profiles legacy, 1.20.1 leaves this list as well, so the listing and the
  // lookup agree on what is usable.
  EXPECT_EQ(versions::list_installed_fabric_game_versions(), (Strings{"1.20.2"}));
}

// The loader version is what remains between the loader's prefix and the game version at the end.
// From fabric-loader-0.15.11-1.20.1 that leaves 0.15.11, while a name with neither part comes back
// unchanged.
TEST(LoaderProfileIds, LoaderVersionFromTheFolderName) {
  EXPECT_EQ(
      versions::fabric_loader_version_from_profile_id("fabric-loader-0.15.11-1.20.1", "1.20.1"),
      "0.15.11");
  EXPECT_EQ(versions::fabric_loader_version_from_profile_id("my-0.15.11", "1.20.1"), "my-0.15.11");
  EXPECT_TRUE(versions::fabric_profile_matches_loader_version("fabric-loader-0.15.11-1.20.1", ""));
}

}  // namespace
