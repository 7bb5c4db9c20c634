/*
 * Imports other launchers' instance folders into a temporary home and checks the returned summary
 * or error, the progress events and what is left on disk. Each test lays out a source folder,
 * fills in a request and starts the import through the fixture or with a recorder of its own. A
 * successful import reports start, copy, layout and done; one that fails while copying ends in
 * error and must leave no half-made instance. Requests refused by the first checks report nothing
 * at all.
 */
#include "services/importers/external_import.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fat_rules_disk.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"
#include "services/game/profiles/catalogue.hpp"
#include "services/importers/launcher_folders.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::importers;
using enum ExternalLauncherType;
using importers_test::lay_out;

// Events pile up in the one recorder for the whole test, so a test that checks the phases of
// several imports gives each its own.
class ExternalImport : public ::testing::Test {
 protected:
  fs::path instances_root() const { return home.launcher_dir() / "game" / "instances"; }

  std::vector<std::string> phases() const { return phases_of(app); }
  static std::vector<std::string> phases_of(const fakes::RecordingAppHandle& app) {
    std::vector<std::string> out;
    for (const auto& e : app.events()) {
      EXPECT_EQ(e.name, "external-import-progress");
      const auto payload = nlohmann::json::parse(e.payload);
      out.push_back(payload["phase"]);
    }
    return out;
  }

  std::expected<models::profile::InstanceProfileSummary, std::string> run(
      ExternalImportRequest request) {
    return import_selected_external_instance(app, request);
  }

  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
};

TEST_F(ExternalImport, CopiesLaysOutAndReportsEachStep) {
  const fs::path source = home / "prism/instances/pack";
  // What lies under .minecraft must move up to the top of the new instance. CONFIG.JSON,
  // Settings.json and config.json.bak must not come over from the top of the source, whatever
  // their letter case, while config/config.json belongs to the pack and stays. The name with the
  // byte E9 is not valid UTF-8 and has to pass through as raw bytes.
  lay_out(source, {{"instance.cfg", "[General]\nname=Prism Pack\n"},
                   {"mmc-pack.json",
                    R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"},
                                       {"uid": "net.fabricmc.fabric-loader", "version": "0.15.11"}]})"},
                   {".minecraft/mods/sodium.jar", "jar"},
                   {".minecraft/config/config.json", "kept"},
                   {".minecraft/options.txt", "opts"},
                   {"CONFIG.JSON", "theirs"},
                   {"Settings.json", "theirs"},
                   {"config.json.bak", "theirs"},
                   {"settings.json.bak", "theirs"},
                   {"icon.png", "their icon"},
                   {"caf\xe9.txt", "raw name"}});
  fakes::write_file(home / "chosen.png", "chosen icon");

  auto made = run({.launcher_type = prism_launcher,
                   .base_path = (home / "prism/instances").string(),
                   .instance_path = source.string(),
                   .icon_path = (home / "chosen.png").string()});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(phases(), (std::vector<std::string>{"start", "copy", "layout", "done"}));
  EXPECT_EQ(app.events().back().payload,
            R"({"phase":"done","current":1,"total":1,"message":null})");
  EXPECT_EQ(app.events().front().payload,
            R"({"phase":"start","current":null,"total":null,"message":null})");

  EXPECT_EQ(made->name, "Prism Pack");
  EXPECT_EQ(made->game_version, "1.20.1");
  EXPECT_EQ(made->loader, "fabric");
  EXPECT_EQ(made->loader_version, "0.15.11");
  EXPECT_EQ(made->mods_count, 0u);  // the summary of the instance as created

  const fs::path folder = made->directory;
  EXPECT_EQ(fakes::read_file(folder / "mods/sodium.jar"), "jar");
  EXPECT_EQ(fakes::read_file(folder / "config/config.json"), "kept");
  EXPECT_EQ(fakes::read_file(folder / "options.txt"), "opts");
  // The icon from the source ends up in place, even though the request chose another.
  EXPECT_EQ(fakes::read_file(folder / "icon.png"), "their icon");
  EXPECT_EQ(fakes::read_file(folder / "caf\xe9.txt"), "raw name");
  EXPECT_FALSE(fs::exists(folder / "CONFIG.JSON"));
  EXPECT_FALSE(fs::exists(folder / "Settings.json"));
  EXPECT_FALSE(fs::exists(folder / "config.json.bak"));
  // The instance has a config.json of its own; on a disk that ignores letter case CONFIG.JSON
  // would land on it.
  EXPECT_NE(fakes::read_file(folder / "config.json"), "theirs");

  // A fresh load counts the copied sodium.jar, so it shows 1 mod where the summary above still
  // says 0.
  auto listed = services::game::profiles::load_all_instance_profiles();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id, made->id);
  EXPECT_EQ((*listed)[0].mods_count, 1u);
}

// A given value comes first, then the source's metadata, then a default. Blank counts as not
// given, and so does UNKNOWN as a version, but without trimming: " unknown" with its leading space
// is kept, while UNKNOWN gives way to 1.19.2.
TEST_F(ExternalImport, ChoosesNameVersionAndLoader) {
  struct Case {
    const char* name;
    std::string cfg;
    std::optional<std::string> display_name, game_version, loader;
    std::string want_name, want_version, want_loader;
  };
  const std::string with_meta = "name=Meta Name\n";
  const std::vector<Case> cases = {
      {"given values kept untrimmed", with_meta, " Mine ", " unknown", " forge", " Mine ",
       " unknown", " forge"},
      {"blanks and UNKNOWN take the metadata", with_meta, "  ", "UNKNOWN", "", "Meta Name",
       "1.19.2", "quilt"},
      {"nothing anywhere", "", std::nullopt, std::nullopt, std::nullopt, "Imported profile",
       "unknown", "vanilla"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir source;
    fakes::write_file(source / "instance.cfg", c.cfg);
    // The last case has an empty instance.cfg and no component file, so only the defaults are
    // left. The Quilt component has no version, which must not stop its loader from being used.
    if (!c.cfg.empty())
      fakes::write_file(source / "mmc-pack.json",
                        R"({"components": [{"uid": "net.minecraft", "version": "1.19.2"},
                                           {"uid": "org.quiltmc.quilt-loader"}]})");
    auto made = run({.launcher_type = multi_m_c,
                     .base_path = "   ",  // blank: not validated
                     .instance_path = source.path().string(),
                     .display_name = c.display_name,
                     .loader = c.loader,
                     .game_version = c.game_version});
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->name, c.want_name);
    EXPECT_EQ(made->game_version, c.want_version);
    EXPECT_EQ(made->loader, c.want_loader);
  }
}

// A name that a long run of NUL bytes follows: past the config's bound the file is not read and
// the import goes on without it; within the bound the name is taken without them.
TEST_F(ExternalImport, NulPaddedConfigsImportWithinTheirBounds) {
  const fs::path huge = home / "prism/instances/huge";
  fakes::sparse_file(huge / "instance.cfg", 64 * fakes::MiB, "name=Huge");
  std::string pack = R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"}]})";
  // Trailing spaces keep the JSON valid, so its size is the only reason for 1.20.1 not to be
  // found.
  pack.resize(infra::body_bounds::MAX_LAUNCHER_CONFIG_BYTES + 1, ' ');
  fakes::write_file(huge / "mmc-pack.json", pack);
  const fs::path padded = home / "prism/instances/padded";
  fakes::write_file(padded / "instance.cfg", "name=Nul" + std::string(500'000, '\0') + "\n");

  // Measured from after the sources are written, so the strings built for them don't count. The
  // limit of 32 MiB is half of the large file: loading that whole would break it.
  const fakes::PeakMemory peak;
  auto from_huge = run({.launcher_type = prism_launcher, .instance_path = huge.string()});
  auto from_padded = run({.launcher_type = prism_launcher, .instance_path = padded.string()});
  EXPECT_LT(peak.growth(), 32 * fakes::MiB);
  ASSERT_TRUE(from_huge) << from_huge.error();
  EXPECT_EQ(from_huge->name, "Imported profile");
  EXPECT_EQ(from_huge->game_version, "unknown");
  EXPECT_EQ(from_huge->loader, "vanilla");
  // Their files are copied all the same.
  EXPECT_EQ(fs::file_size(fs::path(from_huge->directory) / "instance.cfg"), 64 * fakes::MiB);
  ASSERT_TRUE(from_padded) << from_padded.error();
  EXPECT_EQ(from_padded->name, "Nul");
  EXPECT_NE(fakes::read_file(fs::path(from_padded->directory) / "config.json").find(R"("Nul")"),
            std::string::npos);
}

TEST_F(ExternalImport, ChecksBeforeAnyEventCreateNothing) {
  fakes::write_file(home / "a-file", "x");
  fs::create_directories(home / "unrecognised/instance");
  // The folder must exist for the last case to get past the not-found check, and for the emptiness
  // check at the end, which throws on a missing folder.
  fs::create_directories(instances_root());
  struct Case {
    ExternalImportRequest request;
    std::string message;
  };
  // A plain file counts as a missing folder. In the second case the folder exists, but its base
  // path doesn't tell the launcher type. The last path ends in a slash: it must still be
  // recognised as the instances folder, and the message repeats it as given.
  const std::vector<Case> cases = {
      {{.launcher_type = auto_detect, .instance_path = (home / "a-file").string()},
       "Папка инстанса не найдена"},
      {{.launcher_type = auto_detect,
        .base_path = (home / "unrecognised").string(),
        .instance_path = (home / "unrecognised/instance").string()},
       "Не удалось определить тип лаунчера по указанному пути."},
      // The launcher's own data folder holds its instances folder: the copy would never end.
      {{.launcher_type = auto_detect, .instance_path = home.data_home().string()},
       "Папка инстанса содержит папку сборок этого лаунчера: " + home.data_home().string()},
      {{.launcher_type = auto_detect, .instance_path = instances_root().string() + "/"},
       "Папка инстанса содержит папку сборок этого лаунчера: " + instances_root().string() + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = run(c.request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
  // The cases share this recorder, so one look after the loop covers them all.
  EXPECT_TRUE(app.events().empty());
  EXPECT_TRUE(fs::is_empty(instances_root()));
}

TEST_F(ExternalImport, FailedCopyLeavesNoInstance) {
  fakes::TempDir source;
  fakes::write_file(source / "instance.cfg", "name=Broken\n");
  // A link to nothing makes the copy fail after the start and copy events are out.
  fs::create_symlink(source / "nowhere", source / "dangling");
  auto r = run({.launcher_type = multi_m_c, .instance_path = source.path().string()});
  ASSERT_FALSE(r);
  EXPECT_TRUE(
      r.error().starts_with("Не удалось скопировать " + (source / "dangling").string() + " → "))
      << r.error();
  EXPECT_EQ(phases(), (std::vector<std::string>{"start", "copy", "error"}));
  EXPECT_EQ(nlohmann::json::parse(app.events().back().payload)["message"], r.error());
  EXPECT_TRUE(fs::is_empty(instances_root()));
}

// A link anywhere in the source that leads to this launcher's instances folder, or to a folder
// holding it, is refused like such a source itself: following it would copy the new instance
// into itself without end. Other links are still followed.
TEST_F(ExternalImport, LinkToTheInstancesFolderIsRefusedAndLeavesNoInstance) {
  fakes::write_file(home / "shared/options.txt", "shared");
  // A neighbour that must survive the clean-up after each refused import; the count of 1 below
  // relies on it.
  fakes::write_file(instances_root() / "Other/config.json", "{}");
  // The targets are a folder higher up that holds the instances folder, that folder itself behind
  // a link deeper in the source, and its direct parent.
  const std::vector<std::pair<std::string, fs::path>> links = {
      {"data", home.data_home()},
      {".minecraft/config/deep", instances_root()},
      {"mods/game-root", instances_root().parent_path()}};
  for (const auto& [link, target] : links) {
    SCOPED_TRACE(link);
    fakes::TempDir source;
    fakes::write_file(source / "instance.cfg", "name=Linked\n");
    fakes::write_file(source / "mods/a.jar", "jar");
    // A harmless link beside the bad one, so the refusal can't come from links as such.
    fs::create_directory_symlink(home / "shared", source / "shared");
    fs::create_directories((source / link).parent_path());
    fs::create_directory_symlink(target, source / link);

    fakes::RecordingAppHandle events;
    auto r = import_selected_external_instance(
        events, {.launcher_type = multi_m_c, .instance_path = source.path().string()});
    ASSERT_FALSE(r);
    // The message names the link inside the source, not the folder it leads to.
    EXPECT_EQ(r.error(),
              "Папка инстанса содержит папку сборок этого лаунчера: " + (source / link).string());
    EXPECT_EQ(phases_of(events), (std::vector<std::string>{"start", "copy", "error"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(instances_root()), {}), 1) << "only Other";
  }

  fakes::TempDir source;
  fakes::write_file(source / "instance.cfg", "name=Shared\n");
  fs::create_directory_symlink(home / "shared", source / "shared");
  // This target lies inside the instances folder but doesn't hold it, so following it can't reach
  // the new instance.
  fs::create_directory_symlink(instances_root() / "Other", source / "other-instance");
  auto made = run({.launcher_type = multi_m_c, .instance_path = source.path().string()});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(fakes::read_file(fs::path(made->directory) / "shared/options.txt"), "shared");
  EXPECT_EQ(fakes::read_file(fs::path(made->directory) / "other-instance/config.json"), "{}");
}

TEST_F(ExternalImport, VersionThatIsNoFolderNameIsStoredButNotJoined) {
  fakes::TempDir source;
  fakes::write_file(source / "instance.cfg", "name=Odd\n");
  // Two steps up from an instance's folder is the game folder, so ../../outside joined there would
  // reach this jar.
  fakes::write_file(instances_root().parent_path() / "outside/mods/stolen.jar", "x");
  auto made = run({.launcher_type = multi_m_c,
                   .instance_path = source.path().string(),
                   .game_version = "../../outside"});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->game_version, "../../outside");
  EXPECT_FALSE(fs::exists(fs::path(made->directory) / "mods/stolen.jar"));
}

// On a disk that takes two spellings of one name for one file (FAT, exFAT), a source holding
// both is refused, naming both, and leaves no instance; where the disk keeps them apart both land.
TEST_F(ExternalImport, TwoSpellingsOfOneNameAreRefusedWhereTheDiskMakesThemOne) {
  for (const std::string pair : {"config/", ""}) {
    SCOPED_TRACE(pair.empty() ? "at the top" : "in a folder");
    fakes::TempDir source;
    fakes::write_file(source / "instance.cfg", "name=Spellings\n");
    fakes::write_file(source / (pair + "Case.txt"), "upper");
    fakes::write_file(source / (pair + "case.txt"), "lower");
    const ExternalImportRequest request{.launcher_type = multi_m_c,
                                        .instance_path = source.path().string()};
    // The first round may run before the folder exists: with an error code the iterator is then at
    // its end and the count is 0, where the plain constructor would throw.
    const auto instance_count = [&] {
      std::error_code ec;
      return std::distance(fs::directory_iterator(instances_root(), ec), {});
    };
    // The second round starts with the instance the first one made, so counts are compared instead
    // of asking for an empty folder.
    const auto before = instance_count();
    {
      // Lives only inside this block, so the second import below runs by the host disk's own
      // rules.
      fakes::FatRulesDisk disk(fakes::FatRulesDisk::Case::insensitive);
      fakes::RecordingAppHandle events;
      auto refused = import_selected_external_instance(events, request);
      // After a success there is no error to read. Going on with the next round still tests the
      // other depth, which an ASSERT would cut off.
      if (refused) {
        ADD_FAILURE() << "one file silently replaced the other";
        continue;
      }
      EXPECT_TRUE(refused.error().starts_with("Не удалось скопировать ")) << refused.error();
      EXPECT_NE(refused.error().find(": на этом диске это тот же файл, что и "), std::string::npos)
          << refused.error();
      // Which spelling is met first depends on the order the folder is listed in, so both names
      // are looked for without fixing their places.
      for (const char* name : {"Case.txt", "case.txt"})
        EXPECT_NE(refused.error().find(name), std::string::npos) << refused.error();
      EXPECT_EQ(phases_of(events), (std::vector<std::string>{"start", "copy", "error"}));
      EXPECT_EQ(instance_count(), before) << "the refused import leaves no instance";
    }
    auto made = run(request);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(fakes::read_file(fs::path(made->directory) / (pair + "Case.txt")), "upper");
    EXPECT_EQ(fakes::read_file(fs::path(made->directory) / (pair + "case.txt")), "lower");
  }
}

}  // namespace
