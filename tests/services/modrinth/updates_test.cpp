// Saving Modrinth files and applying accepted updates, against the loopback file host.
#include "services/modrinth/updates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "fakes/modrinth_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/modrinth_file.hpp"

namespace {

namespace fs = std::filesystem;
using services::modrinth::download::save_modrinth_file;
using services::modrinth::types::ApplyProfileContentUpdate;

// Gathers the bare names directly inside the folder, subfolders included, without going deeper. A
// set makes comparisons independent of the order the file system lists them in, and an exact match
// also exposes any stray leftover. The iterator throws when the folder does not exist.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The cast to unsigned char comes first because toupper has undefined behaviour for negative
// values, which a plain char may hold.
std::string upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// Each test gets its own fixture object. Members are built in declaration order and destroyed in
// reverse, so the isolated home is set up before the server and the app handle and outlives both.
class ModrinthFiles : public testing::Test {
 protected:
  void SetUp() override {
    auto made = services::game::profiles::create_profile_impl({.name = "Pack",
                                                               .game_version = "1.20.1",
                                                               .loader = "fabric",
                                                               .loader_version = {},
                                                               .icon_source_path = {},
                                                               .initial_settings = {}});
    // This must be an ASSERT: the lines below read the result, and a fatal failure in SetUp makes
    // GoogleTest skip the test body, so no test runs with an empty id or path.
    ASSERT_TRUE(made) << made.error();
    id = made->id;
    // Tests that need the instance folder itself get back to it with mods.parent_path().
    mods = fs::path(made->directory) / "mods";
  }

  fakes::IsolatedHome home;
  fakes::ModrinthFake fake;
  fakes::RecordingAppHandle app;
  std::string id;
  fs::path mods;
};

TEST_F(ModrinthFiles, SaveWritesIntoTheGameRootOrInstanceAndChecksTheDigest) {
  const std::string url = fake.host_file("s.zip", "shader");
  // With no instance id the file goes under the game root, in the folder chosen by the kind:
  // "shader" ends up in shaderpacks. The second nullopt means that no digest is asked for.
  ASSERT_TRUE(save_modrinth_file(std::nullopt, std::nullopt, url, "s.zip", "shader"));
  EXPECT_EQ(fakes::read_file(*services::game::settings::game_root_dir() / "shaderpacks/s.zip"),
            "shader");
  EXPECT_EQ(fake.server.requests().back().header("user-agent").find("Quarnel/2.0.0"),
            std::string::npos)
      << "file downloads are not API requests";

  // The digest is compared without regard to letter case, so an upper-case one is accepted. With
  // an instance id, "mod" lands in that instance's mods folder.
  ASSERT_TRUE(save_modrinth_file(id, upper(fakes::sha1_hex("shader")), url, "m.jar", "mod"));
  EXPECT_EQ(fakes::read_file(mods / "m.jar"), "shader");

  // A digest that is given but does not match fails the save, and the message carries both the
  // expected and the received value. Nothing may remain under the final name.
  auto empty = save_modrinth_file(id, "", url, "n.jar", "mod");
  EXPECT_EQ(empty.error(),
            "SHA1 не совпал для n.jar (ожидалось , получено " + fakes::sha1_hex("shader") + ")");
  EXPECT_FALSE(fs::exists(mods / "n.jar"));

  fake.server.on_get("/files/gone", {fakes::Reply::status_only(404)});
  EXPECT_EQ(
      save_modrinth_file(id, std::nullopt, fake.server.url("/files/gone"), "g.jar", "mod").error(),
      "Сервер Modrinth вернул ошибку 404 Not Found при скачивании файла.");

  // The count is taken after the downloads above, so the equality below proves that none of the
  // refused calls reached the server.
  const std::size_t seen = fake.server.requests().size();
  // These names must not be joined to the folder: "../escape.jar" would resolve to the instance
  // folder, one level above mods, which is where the last check of this test looks for it.
  for (const char* bad : {"", ".", "..", "../escape.jar", "a/b.jar"})
    EXPECT_FALSE(save_modrinth_file(id, std::nullopt, url, bad, "mod")) << bad;
  EXPECT_FALSE(save_modrinth_file(id, std::nullopt, url, "x.jar", "datapack"));
  EXPECT_EQ(fake.server.requests().size(), seen) << "refused before any request";
  // Only the one successful save may show here. The digest mismatch, the 404 and the refused names
  // must leave neither a final file nor a partial one.
  EXPECT_EQ(names_in(mods), (std::set<std::string>{"m.jar"}));
  EXPECT_FALSE(fs::exists(mods.parent_path() / "escape.jar"));
}

TEST_F(ModrinthFiles, AFilePastItsBoundIsRefusedAsItStreamsAndLeavesNothing) {
  using fakes::Reply;
  // The reply does not announce its length, so the limit can only be enforced by counting bytes as
  // they arrive. The body is 2 GiB, four times the 512 MiB named in the error.
  fake.server.on_get("/files/huge.jar", {Reply::generated(2 * fakes::GiB, Reply::Length::unknown)});
  // Created just before the save, so the growth measured covers the download. It must stay flat,
  // meaning the body is not gathered in memory.
  const fakes::PeakMemory peak;
  auto refused =
      save_modrinth_file(id, std::nullopt, fake.server.url("/files/huge.jar"), "huge.jar", "mod");
  // Recorded before the assertions, so the figure reaches the test report even when one of them
  // fails.
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Файл huge.jar больше 512 МиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  EXPECT_TRUE(names_in(mods).empty()) << "no temporary file is left";
}

TEST_F(ModrinthFiles, UpdatesKeepTheItemStateAndRemoveWhatTheyReplace) {
  // Each case lists the files on disk, the update and the exact names expected afterwards. The
  // update's fields are the current name without ".disabled", the enabled flag, the URL, the new
  // name and the digest; URL and digest are filled in by the loop. In the first case a.jar becomes
  // b.jar, and the b.jar.disabled already there must go too, or the same item would exist in both
  // states.
  struct Case {
    const char* name;
    std::vector<std::string> before;
    ApplyProfileContentUpdate update;
    std::set<std::string> after;
  } cases[] = {
      {"enabled, renamed",
       {"a.jar", "b.jar.disabled"},
       {"a.jar", true, "", "b.jar", {}},
       {"b.jar"}},
      {"disabled stays disabled",
       {"a.jar.disabled"},
       {"a.jar", false, "", "b.jar", {}},
       {"b.jar.disabled"}},
      {"same name overwritten", {"a.jar"}, {"a.jar", true, "", "a.jar", {}}, {"a.jar"}},
      {"blank new name keeps the old one",
       {"a.jar.disabled"},
       {"a.jar", false, "", "  ", {}},
       {"a.jar.disabled"}},
  };
  const std::string url = fake.host_file("new.jar", "new");
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This removes the folder as well as its files, so nothing carries over between cases, and
    // write_file has to create it again.
    fs::remove_all(mods);
    for (const auto& name : c.before) fakes::write_file(mods / name, "old");
    c.update.latest_url = url;
    c.update.latest_sha1 = fakes::sha1_hex("new");
    auto applied =
        services::modrinth::updates::apply_profile_content_updates(app, id, "mods", {c.update});
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(*applied, 1u);
    EXPECT_EQ(names_in(mods), c.after);
    // Names alone cannot prove an update where the name stays the same, as in the last two cases.
    // The content tells the downloaded file from the old one.
    for (const auto& name : c.after) EXPECT_EQ(fakes::read_file(mods / name), "new");
  }
}

TEST_F(ModrinthFiles, AnUpdatedPackStaysOnInTheGameOptions) {
  namespace profiles = services::game::profiles;
  const fs::path instance = mods.parent_path();
  fakes::write_file(instance / "resourcepacks/Pack-1.2.zip", "old");
  fakes::write_file(instance / "resourcepacks/Other.zip", "other");
  // The updated pack is named in both lists, each time as "file/" plus its file name. The other
  // entries and lines are there to show that they survive unchanged and in the same order.
  fakes::write_file(
      instance / "options.txt",
      "version:3465\nresourcePacks:[\"vanilla\",\"file/Pack-1.2.zip\",\"file/Other.zip\"]"
      "\nincompatibleResourcePacks:[\"file/Pack-1.2.zip\"]\nlang:ru_ru\n");
  fakes::write_file(instance / "shaderpacks/Shader 1.0.zip", "old");
  fakes::write_file(instance / "config/iris.properties",
                    "shaderPack=Shader 1.0.zip\nenableShaders=true\n");
  const std::string url = fake.host_file("new.zip", "new");
  const std::string sha = fakes::sha1_hex("new");

  auto packs = services::modrinth::updates::apply_profile_content_updates(
      app, id, "resourcepacks", {{"Pack-1.2.zip", true, url, "Pack-1.3.zip", sha}});
  ASSERT_TRUE(packs) << packs.error();
  EXPECT_EQ(fakes::read_file(instance / "options.txt"),
            "version:3465\nresourcePacks:[\"vanilla\",\"file/Pack-1.3.zip\",\"file/Other.zip\"]"
            "\nincompatibleResourcePacks:[\"file/Pack-1.3.zip\"]\nlang:ru_ru\n");
  using Items = std::vector<std::pair<std::string, bool>>;
  // ASSERT cannot be used in a lambda that returns a value, so a failed listing is recorded with
  // EXPECT and then treated as an empty list instead of being dereferenced.
  auto items = [&](const char* category) {
    Items out;
    const auto listed = profiles::list_profile_items(id, category);
    EXPECT_TRUE(listed) << listed.error();
    for (const auto& e : listed.value_or(std::vector<models::profile::ProfileItemEntry>{}))
      out.emplace_back(e.name, e.enabled);
    return out;
  };
  EXPECT_EQ(items("resourcepacks"), (Items{{"Other.zip", true}, {"Pack-1.3.zip", true}}));

  auto shaders = services::modrinth::updates::apply_profile_content_updates(
      app, id, "shaderpacks", {{"Shader 1.0.zip", true, url, "Shader 1.1.zip", sha}});
  ASSERT_TRUE(shaders) << shaders.error();
  // The shader choice is checked through the listing, not by reading iris.properties: the renamed
  // pack must still be reported as on.
  EXPECT_EQ(items("shaderpacks"), (Items{{"Shader 1.1.zip", true}}));
}

// The packs' new files are in place when their choice in options.txt cannot be carried over (the
// file is past its bound): each update is applied, the options step's failure is said beside it,
// and the list goes on.
TEST_F(ModrinthFiles, AnUpdateWhoseOptionsStepFailsIsStillAppliedAndTheListGoesOn) {
  const fs::path instance = mods.parent_path();
  fakes::write_file(instance / "resourcepacks/Pack-1.2.zip", "old");
  fakes::write_file(instance / "resourcepacks/Other-1.0.zip", "old");
  // One byte over the limit is enough for the file to be refused. Its start names both packs, so
  // each update has a choice to carry over.
  fakes::sparse_file(instance / "options.txt", infra::body_bounds::MAX_GAME_SETTINGS_BYTES + 1,
                     "resourcePacks:[\"file/Pack-1.2.zip\",\"file/Other-1.0.zip\"]\n");
  const std::string url = fake.host_file("new.zip", "new");
  const std::string sha = fakes::sha1_hex("new");
  auto applied = services::modrinth::updates::apply_profile_content_updates(
      app, id, "resourcepacks",
      {{"Pack-1.2.zip", true, url, "Pack-1.3.zip", sha},
       {"Other-1.0.zip", true, url, "Other-1.1.zip", sha}});
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(*applied, 2u);
  EXPECT_EQ(names_in(instance / "resourcepacks"),
            (std::set<std::string>{"Other-1.1.zip", "Pack-1.3.zip"}));
  const auto lines = app.events_named("game-console-line");
  // One line is expected for each update. The size is asserted because lines[0] is read next, and
  // that first line belongs to the first update in the list.
  ASSERT_EQ(lines.size(), 2u);
  const auto line = nlohmann::json::parse(lines[0].payload)["line"].get<std::string>();
  EXPECT_TRUE(
      line.starts_with("[Modrinth] Обновление Pack-1.3.zip установлено, но его выбор в "
                       "настройках игры не перенесён: Не удалось прочитать options.txt"))
      << line;
}

TEST_F(ModrinthFiles, AnUpdateNeverRemovesTheFileItJustWroteUnderAnotherName) {
  // Where letter case is ignored, A.jar is only another name of a.jar, and removing the replaced
  // file by that name would remove the update. A link to a.jar shows the folder the same way.
  fs::remove_all(mods);
  fakes::write_file(mods / "a.jar", "old");
  // The link target is relative, so it resolves inside mods, next to the link.
  fs::create_symlink("a.jar", mods / "A.jar");
  const ApplyProfileContentUpdate update{"A.jar", true, fake.host_file("a.jar", "new"), "a.jar",
                                         fakes::sha1_hex("new")};
  auto applied =
      services::modrinth::updates::apply_profile_content_updates(app, id, "mods", {update});
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(*applied, 1u);
  EXPECT_EQ(fakes::read_file(mods / "a.jar"), "new");
  // fs::exists follows links, so this holds only if both the link and the a.jar behind it are
  // still there.
  EXPECT_TRUE(fs::exists(mods / "A.jar")) << "the item is still there under the name it had";
}

TEST_F(ModrinthFiles, UpdateFailuresAndTheEmptyList) {
  namespace updates = services::modrinth::updates;
  // An empty list succeeds with zero even though neither the instance nor the category is real.
  EXPECT_EQ(updates::apply_profile_content_updates(app, "nobody", "nonsense", {}).value(), 0u);
  const ApplyProfileContentUpdate wrong{"a.jar", true, fake.host_file("n.jar", "n"), "n.jar",
                                        std::string(40, '0')};
  EXPECT_FALSE(updates::apply_profile_content_updates(app, id, "mod", {wrong}));
  fakes::write_file(mods / "a.jar", "old");
  auto mismatch = updates::apply_profile_content_updates(app, id, "mods", {wrong});
  ASSERT_FALSE(mismatch);
  EXPECT_TRUE(mismatch.error().starts_with("SHA1 не совпал для n.jar")) << mismatch.error();
  // The old file survives because the digest is checked before anything is replaced, and the
  // rejected n.jar is not left behind.
  EXPECT_EQ(names_in(mods), (std::set<std::string>{"a.jar"})) << "nothing replaced on mismatch";
}

}  // namespace
