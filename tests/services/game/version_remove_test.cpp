// Install details and scoped removal of catalogue entries on a real game root.
#include "services/game/version_remove.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "app/game_root_lock.hpp"
#include "app/paths.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/name_fold.hpp"
#include "json/record.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_remove/version_lock_files.hpp"
#include "services/game/version_types/loader_meta.hpp"

namespace {

namespace fs = std::filesystem;
namespace vr = services::game::version_remove;
using fakes::write_file;
using services::game::version_types::FabricProfile;
using vr::VersionDeleteScope;

using Strings = std::vector<std::string>;

// Builds small installations out of placeholder files below the isolated home. The add functions
// only write what a removal or a details query looks for, and app receives the events that a
// removal sends.
class VersionRemove : public ::testing::Test {
 protected:
  // Removals take this handle so that they can report while they wait; the last test reads such an
  // event back.
  fakes::RecordingAppHandle app;
  fs::path root() const { return home.launcher_dir() / "game"; }
  fs::path versions_dir() const { return root() / "versions"; }

  // Game files lie in two places: the JSON in its own folder under versions and the jar directly
  // in the game root. A removal of the game has to take both.
  void add_game(const std::string& id) {
    write_file(versions_dir() / id / (id + ".json"), "{}");
    write_file(root() / (id + ".jar"), "jar");
  }
  // Folder and profile id are separate arguments because they may differ: a profile is assigned by
  // its id and parent, not by the name of its folder.
  void add_profile(const std::string& folder, const std::string& id, const std::string& parent) {
    write_file(versions_dir() / folder / "profile.json",
               services::game::version_types::write_fabric_profile(
                   FabricProfile{id, parent, "Main", {}, {}}));
  }
  // A Forge loader also has two places, a folder under versions and one under forge_installers,
  // and both must go together.
  void add_forge(const std::string& loader_id) {
    write_file(versions_dir() / loader_id / (loader_id + ".json"), "{}");
    write_file(root() / "forge_installers" / loader_id / "installer.jar", "PK");
  }
  // Every path under the game root, relative, sorted; without the folder of the version locks,
  // which a removal creates.
  Strings tree() const {
    Strings out;
    // The iterator throws on a missing folder, so a game root that does not exist gives an empty
    // list.
    if (!fs::exists(root())) return out;
    for (const auto& e : fs::recursive_directory_iterator(root())) {
      const std::string path = e.path().lexically_relative(root()).string();
      // The test on the prefix drops the lock folder and its contents alike, since their relative
      // paths begin with its name.
      if (!path.starts_with(".quarnel-locks")) out.push_back(path);
    }
    // The order of directory iteration is unspecified, so two listings can be compared only after
    // sorting.
    std::sort(out.begin(), out.end());
    return out;
  }

  fakes::IsolatedHome home;
};

// A profile is listed when its parent is the game version and its id belongs to the requested
// loader.
TEST_F(VersionRemove, FabricDetailsListEveryProfileNewestFirst) {
  add_game("1.20.1");
  add_profile("fabric-loader-0.14.21-1.20.1", "fabric-loader-0.14.21-1.20.1", "1.20.1");
  add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1");
  add_profile("odd", "fabric-loader-custom", "1.20.1");  // id without "-1.20.1"
  // The id ends in "-1.20.1", but the parent is 1.20.2. The parent decides, so this profile is
  // missing from the result.
  add_profile("other-parent", "fabric-loader-0.15.11-1.20.1", "1.20.2");
  add_profile("quilt-loader-0.26.0-1.20.1", "quilt-loader-0.26.0-1.20.1", "1.20.1");

  auto d = vr::get_version_install_details("fabric", "1.20.1");
  ASSERT_TRUE(d) << d.error();
  // The two lists run in parallel. The loader version is the id without its prefix and game
  // suffix, so "fabric-loader-0.15.11-1.20.1" gives "0.15.11"; the odd id lacks the suffix and
  // stays whole. The entry "odd" shows that profileIds carries folder names and not the ids inside
  // the profiles.
  EXPECT_EQ(::json::write_compact(*d),
            R"({"gameVersion":"1.20.1","hasGameFiles":true,"hasLoader":true,)"
            R"("loaderVersions":["fabric-loader-custom","0.15.11","0.14.21"],)"
            R"("profileIds":["odd","fabric-loader-0.15.11-1.20.1","fabric-loader-0.14.21-1.20.1"],)"
            R"("loaderVersionId":null})");

  auto quilt = vr::get_version_install_details("quilt", "1.20.1");
  ASSERT_TRUE(quilt) << quilt.error();
  EXPECT_EQ(quilt->loaderVersions, (Strings{"0.26.0"}));

  // Only the root jar is there: still game files.
  fs::remove_all(versions_dir() / "1.20.1");
  EXPECT_TRUE(vr::get_version_install_details("vanilla", "1.20.1")->hasGameFiles);
  // Removing the jar as well takes away the last trace, and only then do the game files count as
  // missing.
  fs::remove(root() / "1.20.1.jar");
  EXPECT_FALSE(vr::get_version_install_details("vanilla", "1.20.1")->hasGameFiles);
}

TEST_F(VersionRemove, ADamagedProfileIsSkippedNotFatal) {
  add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1");
  // The closing brace is missing, so the parse fails although the id would look like Fabric's.
  write_file(versions_dir() / "broken" / "profile.json", "{\"id\": \"fabric-loader-x\"");
  write_file(versions_dir() / "blank" / "profile.json", "   ");
  testing::internal::CaptureStderr();
  auto d = vr::get_version_install_details("fabric", "1.20.1");
  // This ends the capture and must come before the assertions, so that their own output is not
  // swallowed.
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->profileIds, (Strings{"fabric-loader-0.15.11-1.20.1"}));
  // The skipped file is named on stderr with its full path, so a damaged profile does not vanish
  // without a trace.
  EXPECT_NE(err.find("[Versions] Пропущен повреждённый profile.json: " +
                     (versions_dir() / "broken" / "profile.json").string() + "\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find((versions_dir() / "blank" / "profile.json").string()), std::string::npos)
      << err;

  ASSERT_TRUE(
      vr::delete_minecraft_installation(app, "fabric", "1.20.1", VersionDeleteScope::loader));
  // The damaged profile cannot be assigned to a game version, so a removal passes over its folder
  // and still deletes the readable one.
  EXPECT_TRUE(fs::exists(versions_dir() / "broken"));
  EXPECT_FALSE(fs::exists(versions_dir() / "fabric-loader-0.15.11-1.20.1"));
}

TEST_F(VersionRemove, ForgeDetailsAndIdErrors) {
  add_game("1.20.1");
  // The id is split at "-forge-": 1.20.1 is the game version and 47.2.0 the loader version. This
  // works from the text alone, as the loader is not installed yet and hasLoader is false.
  auto d = vr::get_version_install_details("forge", "1.20.1-forge-47.2.0");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(
      ::json::write_compact(*d),
      R"({"gameVersion":"1.20.1","hasGameFiles":true,"hasLoader":false,"loaderVersions":["47.2.0"],)"
      R"("profileIds":[],"loaderVersionId":"1.20.1-forge-47.2.0"})");
  add_forge("1.20.1-forge-47.2.0");
  // Once the loader's files exist, the same query reports it as installed.
  EXPECT_TRUE(vr::get_version_install_details("forge", "1.20.1-forge-47.2.0")->hasLoader);
  EXPECT_EQ(vr::get_version_install_details("neoforge", "1.21.1-neoforge-21.1.77")->loaderVersionId,
            "1.21.1-neoforge-21.1.77");

  // An id without the loader's separator is an error, and so is one with the separator of the
  // other loader.
  EXPECT_EQ(vr::get_version_install_details("forge", "1.20.1").error(),
            "Некорректный id Forge: 1.20.1");
  EXPECT_EQ(vr::get_version_install_details("neoforge", "1.20.1-forge-47.2.0").error(),
            "Некорректный id NeoForge: 1.20.1-forge-47.2.0");
  // A query with an unknown loader name succeeds and reports no loader, while a removal with such
  // a name is refused.
  auto other = vr::get_version_install_details("optifine", "1.20.1");
  ASSERT_TRUE(other) << other.error();
  EXPECT_FALSE(other->hasLoader);
  EXPECT_TRUE(other->loaderVersions.empty());
}

TEST_F(VersionRemove, ScopesRemoveWhatTheTableSays) {
  struct Case {
    std::string loader;
    std::string item;
    VersionDeleteScope scope;
    Strings left;  // top-level names under versions, plus jars and installer folders
  };
  // Vanilla has no loader of its own, so its loader scope removes the game files. For the others,
  // game leaves the loaders in place, loader leaves the game files, and all takes both. For Forge
  // the game version comes out of the id: scope game on "1.20.1-forge-47.2.0" removes 1.20.1 and
  // its jar.
  const Case cases[] = {
      {"vanilla", "1.20.1", VersionDeleteScope::loader, {"fabric-a", "forge", "quilt-a"}},
      {"fabric", "1.20.1", VersionDeleteScope::game, {"fabric-a", "forge", "quilt-a"}},
      {"fabric",
       "1.20.1",
       VersionDeleteScope::loader,
       {"1.20.1", "1.20.1.jar", "forge", "quilt-a"}},
      {"fabric", "1.20.1", VersionDeleteScope::all, {"forge", "quilt-a"}},
      {"quilt",
       "1.20.1",
       VersionDeleteScope::loader,
       {"1.20.1", "1.20.1.jar", "fabric-a", "forge"}},
      {"forge", "1.20.1-forge-47.2.0", VersionDeleteScope::game, {"fabric-a", "forge", "quilt-a"}},
      {"forge",
       "1.20.1-forge-47.2.0",
       VersionDeleteScope::loader,
       {"1.20.1", "1.20.1.jar", "fabric-a", "quilt-a"}},
      {"forge", "1.20.1-forge-47.2.0", VersionDeleteScope::all, {"fabric-a", "quilt-a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loader + " " + ::json::write_compact(c.scope));
    // The whole root is cleared so that a case does not inherit what an earlier one left.
    fs::remove_all(root());
    add_game("1.20.1");
    add_profile("fabric-a", "fabric-loader-0.15.11-1.20.1", "1.20.1");
    add_profile("quilt-a", "quilt-loader-0.26.0-1.20.1", "1.20.1");
    add_forge("1.20.1-forge-47.2.0");
    ASSERT_TRUE(vr::delete_minecraft_installation(app, c.loader, c.item, c.scope));
    Strings left;
    // The long Forge folder name is shortened to "forge" to match the table.
    for (const auto& e : fs::directory_iterator(versions_dir()))
      left.push_back(e.path().filename().string() == "1.20.1-forge-47.2.0"
                         ? "forge"
                         : e.path().filename().string());
    // The jar lies outside versions and has to be added by hand before the sort.
    if (fs::exists(root() / "1.20.1.jar")) left.push_back("1.20.1.jar");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    // The installer folder must exist exactly when the table keeps "forge", so the two halves of a
    // Forge installation cannot drift apart.
    EXPECT_EQ(fs::exists(root() / "forge_installers" / "1.20.1-forge-47.2.0"),
              std::find(c.left.begin(), c.left.end(), "forge") != c.left.end());
  }
}

TEST_F(VersionRemove, RefusalsTouchNothing) {
  add_game("1.20.1");
  // This file lies outside the game root, where tree() does not look, so it gets a check of its
  // own below.
  write_file(home.path() / "outside.jar", "keep");
  const Strings before = tree();
  EXPECT_EQ(
      vr::delete_minecraft_installation(app, "optifine", "1.20.1", VersionDeleteScope::all).error(),
      "Неизвестный загрузчик: optifine");
  // These would name the versions folder itself, something above it or something nested, so the
  // query and the removal both refuse them.
  for (const char* item : {"..", ".", "", "../game", "a/b"}) {
    SCOPED_TRACE(item);
    EXPECT_FALSE(vr::delete_minecraft_installation(app, "vanilla", item, VersionDeleteScope::all));
    EXPECT_FALSE(vr::get_version_install_details("vanilla", item));
  }
  // As a whole the item is a plain name, but the game version cut out of it is "..". The parts
  // must be checked after the split and not just the whole.
  EXPECT_FALSE(
      vr::delete_minecraft_installation(app, "forge", "..-forge-1", VersionDeleteScope::game));
  EXPECT_FALSE(vr::delete_minecraft_installation(app, "neoforge", "1.21-neoforge-../x",
                                                 VersionDeleteScope::loader));
  EXPECT_EQ(tree(), before);
  EXPECT_TRUE(fs::exists(home.path() / "outside.jar"));
  // Nothing installed under that name: success, nothing removed.
  EXPECT_TRUE(vr::delete_minecraft_installation(app, "vanilla", "1.19", VersionDeleteScope::all));
  EXPECT_EQ(tree(), before);
}

TEST_F(VersionRemove, ScopeArgumentReadsOnlyTheThreeNames) {
  EXPECT_EQ(::json::read<VersionDeleteScope>("\"loader\""), VersionDeleteScope::loader);
  // The position in the message is the end of the quoted word: ten letters and two quotes make
  // column 12.
  EXPECT_EQ(
      ::json::read<VersionDeleteScope>("\"everything\"").error(),
      "unknown variant `everything`, expected one of `game`, `loader`, `all` at line 1 column 12");
  // The names are compared with their letter case, and a number is not taken as an index.
  EXPECT_FALSE(::json::read<VersionDeleteScope>("\"All\""));
  EXPECT_FALSE(::json::read<VersionDeleteScope>("1"));
}

TEST_F(VersionRemove, FabricProfilesAreClearedBeforeAFabricInstall) {
  fs::create_directories(versions_dir() / "fabric-loader-0.15.11-1.20.1");  // no profile: by name
  // The folder name says nothing about Fabric; this one is found through the id and parent in its
  // profile.
  add_profile("my-profile", "fabric-loader-0.16.0-1.20.1", "1.20.1");
  add_profile("fabric-loader-0.16.0-1.20.2", "fabric-loader-0.16.0-1.20.2", "1.20.2");
  add_profile("quilt-loader-0.26.0-1.20.1", "quilt-loader-0.26.0-1.20.1", "1.20.1");
  // Neither the folder name nor the unreadable profile ties this folder to Fabric, so it stays and
  // does not make the sweep fail.
  write_file(versions_dir() / "junk" / "profile.json", "not json");
  add_game("1.20.1");
  ASSERT_TRUE(vr::remove_fabric_profiles_for_game_version("1.20.1"));
  Strings left;
  for (const auto& e : fs::directory_iterator(versions_dir()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // Gone are the folder matched by its name and the one matched by its profile. Another game
  // version, Quilt and the game itself remain.
  EXPECT_EQ(left, (Strings{"1.20.1", "fabric-loader-0.16.0-1.20.2", "junk",
                           "quilt-loader-0.26.0-1.20.1"}));
}

// Only the game files of a version that no installation holds are removed; its loader profiles
// and other versions are not held back.
TEST_F(VersionRemove, AHeldVersionKeepsItsGameFilesUntilEveryInstallationEnds) {
  add_game("1.20.1");
  add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1");
  add_game("1.19.4");
  {
    // The hold lasts as long as this object lives, so it must be kept in a named variable; a
    // discarded result would end the hold at once.
    const auto first = vr::hold_for_install({"1.20.1"}, {});
    {
      // Two installations may hold one version at the same time. The end of this inner block ends
      // only the second hold.
      const auto second = vr::hold_for_install({"1.20.1"}, {});
      // Scope all is refused as well, because it includes the held game files.
      for (const auto scope : {VersionDeleteScope::game, VersionDeleteScope::all})
        EXPECT_EQ(vr::delete_minecraft_installation(app, "fabric", "1.20.1", scope).error(),
                  "Версия 1.20.1 сейчас устанавливается. Дождитесь конца установки или "
                  "отмените её.");
    }
    // The first hold is still alive here, so the refusal outlasts the end of the second one.
    EXPECT_FALSE(
        vr::delete_minecraft_installation(app, "vanilla", "1.20.1", VersionDeleteScope::game));
    EXPECT_TRUE(fs::exists(root() / "1.20.1.jar"));
    // Only the id "1.20.1" is held. The profile has an id of its own that nobody holds, so the
    // loader scope goes through.
    ASSERT_TRUE(
        vr::delete_minecraft_installation(app, "fabric", "1.20.1", VersionDeleteScope::loader));
    EXPECT_FALSE(fs::exists(versions_dir() / "fabric-loader-0.15.11-1.20.1"));
    ASSERT_TRUE(
        vr::delete_minecraft_installation(app, "vanilla", "1.19.4", VersionDeleteScope::game));
  }
  // With the block left and both holds gone, the same removal succeeds.
  ASSERT_TRUE(
      vr::delete_minecraft_installation(app, "vanilla", "1.20.1", VersionDeleteScope::game));
  EXPECT_FALSE(fs::exists(root() / "1.20.1.jar"));
}

// A loader being installed is held by its own id: its removal is refused, from the version
// screen and from a Fabric installation's sweep of older profiles alike, and what is not held
// goes.
TEST_F(VersionRemove, ALoaderIdBeingInstalledIsNotRemoved) {
  add_game("1.20.1");
  add_forge("1.20.1-forge-47.2.0");
  add_profile("fabric-loader-0.14.0-1.20.1", "fabric-loader-0.14.0-1.20.1", "1.20.1");
  add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1");
  const Strings before = tree();
  // One call holds both loader ids; the 0.14.0 profile is left out on purpose to show what happens
  // to an id that is not held.
  const auto held =
      vr::hold_for_install({"1.20.1-forge-47.2.0", "fabric-loader-0.15.11-1.20.1"}, {});
  ASSERT_TRUE(held.has_value()) << held.error();
  struct Case {
    std::string loader, item;
    VersionDeleteScope scope;
    // The id that the message must name. For Fabric this is the held profile and not the game
    // version that the caller asked to remove.
    std::string held;
  };
  const std::vector<Case> cases = {
      {"forge", "1.20.1-forge-47.2.0", VersionDeleteScope::loader, "1.20.1-forge-47.2.0"},
      {"forge", "1.20.1-forge-47.2.0", VersionDeleteScope::all, "1.20.1-forge-47.2.0"},
      {"fabric", "1.20.1", VersionDeleteScope::loader, "fabric-loader-0.15.11-1.20.1"},
      {"fabric", "1.20.1", VersionDeleteScope::all, "fabric-loader-0.15.11-1.20.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loader + " " + ::json::write_compact(c.scope));
    auto removal = vr::delete_minecraft_installation(app, c.loader, c.item, c.scope);
    // If a removal goes through by mistake, the comparison shows the word "removed" instead of
    // reading an error that is not there.
    EXPECT_EQ(
        removal ? "removed" : removal.error(),
        "Версия " + c.held + " сейчас устанавливается. Дождитесь конца установки или отмените её.");
  }
  // A refusal covers the whole request: neither the free 0.14.0 profile nor the game files are
  // removed, even with scope all. The locks must therefore be had before the first deletion.
  EXPECT_EQ(tree(), before);

  // The sweep behaves differently from a removal: it skips the held profile, deletes the free one
  // and reports success.
  ASSERT_TRUE(vr::remove_fabric_profiles_for_game_version("1.20.1"));
  EXPECT_TRUE(fs::exists(versions_dir() / "fabric-loader-0.15.11-1.20.1" / "profile.json"));
  EXPECT_FALSE(fs::exists(versions_dir() / "fabric-loader-0.14.0-1.20.1"));
}

// Any id a version may have is locked, on any disk: its lock files carry only what FAT and exFAT
// take in a name, and ids that such a disk takes for one folder (by letter case or a trailing
// dot) meet at one lock, as do ids too long to name whole.
TEST_F(VersionRemove, VersionIdsOfAnyShapeAreLockedUnderNamesEveryDiskTakes) {
  // "x%3A" and "x:" stand side by side because writing a colon as %3A without also escaping the
  // percent sign would give both the same name. The last id has 240 characters and cannot appear
  // whole in a name of at most 200.
  const Strings ids = {"1.20.1", "a:b",       "x%3A",      "x:",      "trail.",
                       "Ünï 1",  "*?<>|\\\"", "tab\there", ".hidden", std::string(240, 'x')};
  Strings names;
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    const std::string name = vr::version_lock_name(id);
    names.push_back(name);
    // The limit leaves room for an ending: with ".removing.lock" the name has at most 214 bytes,
    // below the usual limit of 255 for a file name.
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name.find_first_of("\"*/:<>?\\|\t"), std::string::npos) << name;
    // Windows drops a final dot or space from a name, so two different names could end up as one
    // file.
    EXPECT_FALSE(name.ends_with('.') || name.ends_with(' ')) << name;
    const auto installing = vr::hold_for_install({id}, {});
    ASSERT_TRUE(installing.has_value()) << installing.error();
    // While the installation holds the id, a removal must not get it; the brief wait bounds how
    // long the attempt goes on.
    EXPECT_FALSE(
        vr::hold_for_removal({id}, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  }
  // Sorting puts equal names next to each other, so adjacent_find shows whether two of these ids
  // share a lock.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

  // Ids that the unpacking of archives takes for one name meet at one lock too: one fold for
  // both (letter case with ß as ss and ı as I, composition, compatibility forms, final dots).
  const std::vector<std::pair<std::string, std::string>> meeting = {
      {"A:B", "a:b"},
      {"trail.", "trail"},
      {"ÜNÏ 1", "ünï 1"},
      {"Straße", "STRASSE"},
      {"caf\u00e9", "cafe\u0301"},
      {"\ufb01x", "FIX"},
      {"\u0131d", "ID"},
      {std::string(240, 'x'), std::string(250, 'y')}};
  for (const auto& [installed, removed] : meeting) {
    SCOPED_TRACE(installed + " / " + removed);
    const auto installing = vr::hold_for_install({installed}, {});
    ASSERT_TRUE(installing.has_value()) << installing.error();
    EXPECT_FALSE(vr::hold_for_removal({removed},
                                      infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
    if (installed.size() < 200) {  // ids too long to be named whole meet at the lock alone
      EXPECT_EQ(infra::name_fold_key(installed), infra::name_fold_key(removed));
    }
  }
  // The holds taken in the loops ended with their iterations, so an id that was refused above can
  // now be held for removal.
  EXPECT_TRUE(
      vr::hold_for_removal({"x:"}, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  // Plain ASCII ids keep the lock names they had: the id in lower case.
  EXPECT_EQ(vr::version_lock_name("Fabric-Loader-0.15.11-1.20.1"), "fabric-loader-0.15.11-1.20.1");
  // The ids share a beginning, yet need separate locks; otherwise installing 1.20.10 would block
  // the removal of 1.20.1.
  EXPECT_NE(vr::version_lock_name("1.20.1"), vr::version_lock_name("1.20.10"));
}

// A Fabric installation's sweep of older profiles whose lock cannot be taken (here a folder
// stands where the lock file must be) fails, instead of reporting the profile removed.
TEST_F(VersionRemove, ASweepWhoseLockCannotBeTakenFailsAndKeepsTheProfile) {
  add_profile("fabric-loader-0.14.0-1.20.1", "fabric-loader-0.14.0-1.20.1", "1.20.1");
  // The folder has exactly the name of the profile's removal lock, so opening a lock file there
  // must fail. The name is built with version_lock_name to follow the real scheme.
  fs::create_directories(root() / ".quarnel-locks" /
                         (vr::version_lock_name("fabric-loader-0.14.0-1.20.1") + ".removing.lock"));
  const auto swept = vr::remove_fabric_profiles_for_game_version("1.20.1");
  // This differs from a profile held by an installation, which the sweep skips with success. Here
  // nobody holds the id and the lock itself cannot be had, so the caller has to learn of it.
  EXPECT_FALSE(swept.has_value());
  EXPECT_TRUE(fs::exists(versions_dir() / "fabric-loader-0.14.0-1.20.1" / "profile.json"));
}

// A removal lists what it removes only once the game root is held in place: a move that brings
// a profile in while the removal waits for it is seen by the listing.
TEST_F(VersionRemove, ARemovalListsTheGameRootOnlyOnceItIsHeld) {
  add_game("1.20.1");
  // Declared outside the block so that it is destroyed after the move's hold. The destructor of a
  // future from std::async waits for its task; if an assertion inside the block returns early, the
  // hold is released first and the waiting removal can finish instead of hanging the test.
  std::future<std::expected<void, std::string>> removal;
  {
    auto moving = app::game_root_lock::try_hold_for_move();
    // Two things are checked: that the attempt raised no error, and that it actually obtained the
    // hold.
    ASSERT_TRUE(moving.has_value() && moving->has_value());
    // The launch policy forces a separate thread. A deferred task would not start before get(),
    // and no waiting event would ever come.
    removal = std::async(std::launch::async, [this] {
      return vr::delete_minecraft_installation(app, "fabric", "1.20.1", VersionDeleteScope::loader);
    });
    // The removal says that it waits for the move.
    ASSERT_TRUE(app.wait_until([](const std::vector<fakes::RecordedEvent>& events) {
      return std::ranges::any_of(events, [](const fakes::RecordedEvent& e) {
        return e.name == "job-waiting" &&
               e.payload == R"({"job":"version-removal","subject":"1.20.1",)"
                            R"("waiting":"Ожидание: папка игры сейчас переносится"})";
      });
    }));
    // Added while the move still holds the root, so only a listing made after the wait can contain
    // it.
    add_profile("fabric-loader-0.15.11-1.20.1", "fabric-loader-0.15.11-1.20.1", "1.20.1");
  }
  // The result is fetched after the block has ended. Inside it, get() would wait for a removal
  // that itself waits for the hold.
  const auto removed = removal.get();
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_FALSE(fs::exists(versions_dir() / "fabric-loader-0.15.11-1.20.1"));
  // The loader scope leaves the game files alone, also after a wait.
  EXPECT_TRUE(fs::exists(root() / "1.20.1.jar"));
}

}  // namespace
