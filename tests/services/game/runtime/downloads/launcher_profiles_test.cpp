/*
 * Runs ensure_launcher_profiles_json on real files in a temporary game folder and checks the JSON
 * it leaves on disk. The fixture only derives paths, so each test prepares the folder or seeds the
 * launcher file itself, makes the call, then looks at the file and, where it matters, at its .bak
 * neighbour. A backup is expected when unusable content is replaced, and none for a new file or a
 * refused one.
 */
#include "services/game/runtime/downloads/launcher_profiles.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace dl = services::game::runtime::downloads;
using nlohmann::json;

class LauncherProfiles : public ::testing::Test {
 protected:
  fs::path file() const { return root / "launcher_profiles.json"; }
  fs::path backup() const { return root / "launcher_profiles.json.bak"; }
  json written() const { return json::parse(fakes::read_file(file())); }

  fakes::TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  fs::path root = dir.path() / "game";
};

TEST_F(LauncherProfiles, ANewFileHasOneProfileAndTheNilIds) {
  fs::create_directories(root);
  ASSERT_TRUE(dl::ensure_launcher_profiles_json(root, "1.20.1"));
  const std::string g = root.string();
  // Compared as text, not parsed, which also pins the key order, the two-space indent and the
  // absence of a final newline. The root is spliced in unescaped, so this holds only while its
  // path has no quote or backslash.
  EXPECT_EQ(fakes::read_file(file()),
            "{\n"
            "  \"authenticationDatabase\": {},\n"
            "  \"clientToken\": \"00000000-0000-0000-0000-000000000000\",\n"
            "  \"launcherVersion\": {\n"
            "    \"format\": 17,\n"
            "    \"name\": \"1.5.3\"\n"
            "  },\n"
            "  \"profiles\": {\n"
            "    \"quarnelapp-forge-1.20.1\": {\n"
            "      \"created\": \"1970-01-01T00:00:00.000Z\",\n"
            "      \"gameDir\": \"" +
                g +
                "\",\n"
                "      \"lastUsed\": \"1970-01-01T00:00:00.000Z\",\n"
                "      \"lastVersionId\": \"1.20.1\",\n"
                "      \"name\": \"quarnelapp-forge-1.20.1\",\n"
                "      \"type\": \"custom\"\n"
                "    }\n"
                "  },\n"
                "  \"selectedProfile\": \"quarnelapp-forge-1.20.1\",\n"
                "  \"selectedUser\": \"00000000000000000000000000000000\"\n"
                "}");
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(LauncherProfiles, TheProfileOfTheGameRootIsUpdatedAndEverythingElseKept) {
  // "a-other" sorts before "mine", so code that simply took the first profile would update the
  // wrong one; the match has to come from gameDir.
  fakes::write_file(
      file(),
      json{{"profiles",
            {{"a-other", {{"gameDir", "/elsewhere"}, {"lastVersionId", "x"}}},
             {"mine",
              {{"gameDir", root.string()}, {"lastVersionId", "1.19.2"}, {"icon", "Furnace"}}}}},
           {"clientToken", nullptr},
           {"selectedUser", "someone"},
           {"settings", {{"locale", "ru"}, {"ratio", 1.5}}}}
          .dump());
  ASSERT_TRUE(dl::ensure_launcher_profiles_json(root, "1.20.1"));
  const json doc = written();
  EXPECT_EQ(doc.at("profiles").size(), 2u);
  EXPECT_EQ(doc.at("profiles").at("mine"),
            (json{{"gameDir", root.string()}, {"lastVersionId", "1.20.1"}, {"icon", "Furnace"}}));
  EXPECT_EQ(doc.at("profiles").at("a-other").at("lastVersionId"), "x");
  EXPECT_EQ(doc.at("selectedProfile"), "mine");
  // A key that is present with null counts as present and is not filled with the nil id, while the
  // absent authenticationDatabase below is added as an empty object.
  EXPECT_TRUE(doc.at("clientToken").is_null());
  EXPECT_EQ(doc.at("selectedUser"), "someone");
  EXPECT_EQ(doc.at("settings"), (json{{"locale", "ru"}, {"ratio", 1.5}}));
  EXPECT_EQ(doc.at("authenticationDatabase"), json::object());
}

TEST_F(LauncherProfiles, AFileThatIsNotAnObjectIsReplacedAndKeptAsBackup) {
  // The first text does not parse, the next two parse to something other than an object, and the
  // last is an object whose profiles is an array.
  for (const std::string old : {"{not json", "[1, 2]", "null", R"({"profiles": [1]})"}) {
    SCOPED_TRACE(old);
    fakes::write_file(file(), old);
    ASSERT_TRUE(dl::ensure_launcher_profiles_json(root, "1.21.1"));
    const json doc = written();
    EXPECT_EQ(doc.at("profiles").size(), 1u);
    EXPECT_EQ(doc.at("profiles").at("quarnelapp-forge-1.21.1").at("gameDir"), root.string());
    EXPECT_EQ(doc.at("selectedProfile"), "quarnelapp-forge-1.21.1");
    // From the second round on, a backup of the previous round already exists, so the newest
    // replaced content has to overwrite it.
    EXPECT_EQ(fakes::read_file(backup()), old);
  }
}

TEST_F(LauncherProfiles, AnUnreadableFileStopsWithoutTouchingIt) {
  // The byte 0xFF cannot occur in UTF-8. Unlike the malformed JSON above, which is replaced, such
  // content ends the call with an error and stays as it was.
  fakes::write_file(file(), "{\"profiles\": \"\xff\"}");
  auto done = dl::ensure_launcher_profiles_json(root, "1.20.1");
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().starts_with("Не удалось прочитать launcher_profiles.json: "))
      << done.error();
  EXPECT_EQ(fakes::read_file(file()), "{\"profiles\": \"\xff\"}");
  EXPECT_FALSE(fs::exists(backup()));
}

}  // namespace
