/*
 * Exercises two parts of the Forge install: bringing the version JSON an installer left behind to
 * the folder and file name of the expected id, and turning a finished installer run into readable
 * text. The fixture tests lay out a versions folder with put, call normalize_forge_version_json
 * once, then read the result back through target. The text tests need no such folder and compare
 * returned strings directly.
 */
#include "services/game/install/forge_version_json.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "fakes/temp_dir.hpp"
#include "services/game/install/installer_run.hpp"

namespace {

namespace fs = std::filesystem;
namespace install = services::game::install;

const install::ForgeVersionNames FORGE{"1.20.1-forge-47.2.0", "1.20.1", "47.2.0", false};
const install::ForgeVersionNames NEOFORGE{"1.21.1-neoforge-21.1.77", "1.21.1", "21.1.77", true};

class ForgeVersionJson : public ::testing::Test {
 protected:
  void put(const std::string& relative, const std::string& text) {
    fakes::write_file(versions / relative, text);
  }
  // Reads the one place the result must end up: a folder named after the id, holding a JSON of the
  // same name.
  std::string target(const install::ForgeVersionNames& names) const {
    return fakes::read_file(versions / names.id / (names.id + ".json"));
  }

  fakes::TempDir dir;
  // Built from dir, so it has to stay declared after it; members are initialised in declaration
  // order.
  fs::path versions = dir.path() / "versions";
};

TEST_F(ForgeVersionJson, AJsonUnderTheIdStaysAsItIs) {
  put("1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json", "{ \"id\" : \"own\" }");
  // A second folder that would match the build, to show that the search is not acted on once the
  // expected file exists.
  put("forge-47.2.0/forge-47.2.0.json", "{}");
  ASSERT_TRUE(install::normalize_forge_version_json(versions, FORGE));
  EXPECT_EQ(target(FORGE), "{ \"id\" : \"own\" }");
  EXPECT_TRUE(fs::exists(versions / "forge-47.2.0"));
}

TEST_F(ForgeVersionJson, ANeoForgeInstallerFolderInForgeNamingIsMovedUnderTheId) {
  // The doubled space before the jar key must survive, which shows the id is replaced inside the
  // text and the JSON is not written out anew.
  put("1.21.1-forge-21.1.77/1.21.1-forge-21.1.77.json",
      "{\"id\":\"1.21.1-forge-21.1.77\",  \"jar\":\"1.21.1-forge-21.1.77\"}");
  ASSERT_TRUE(install::normalize_forge_version_json(versions, NEOFORGE));
  EXPECT_EQ(target(NEOFORGE),
            "{\"id\":\"1.21.1-neoforge-21.1.77\",  \"jar\":\"1.21.1-neoforge-21.1.77\"}");
  EXPECT_FALSE(fs::exists(versions / "1.21.1-forge-21.1.77"));
}

TEST_F(ForgeVersionJson, TheSearchSkipsFoldersWithoutOneJsonAndKeepsTheFolderItTakes) {
  // Two JSON files in one folder leave no single choice, so this folder is passed over although
  // its name fits the build.
  put("Forge-47.2.0-old/a.json", "{}");
  put("Forge-47.2.0-old/b.json", "{}");
  put("forge-47.2.1/forge-47.2.1.json", "{}");  // another build
  put("1.20.1-Forge-47.2.0-x/notes.txt", "not json");
  // The folder name and the extension differ in case from the expected ones and still match;
  // notes.txt does not count as a second candidate.
  put("1.20.1-Forge-47.2.0-x/profile.JSON", "{\"id\":\"1.20.1-Forge-47.2.0-x\"}");
  ASSERT_TRUE(install::normalize_forge_version_json(versions, FORGE));
  EXPECT_EQ(target(FORGE), "{\"id\":\"1.20.1-forge-47.2.0\"}");
  EXPECT_TRUE(fs::exists(versions / "1.20.1-Forge-47.2.0-x/profile.JSON"));
}

TEST_F(ForgeVersionJson, WithoutACandidateTheMessageNamesTheTarget) {
  put("1.20.1/1.20.1.json", "{}");
  put("forge-47.2.0/install.log", "no JSON here");
  auto missing = install::normalize_forge_version_json(versions, FORGE);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "После установки Forge не найден файл версии: " +
                                 (versions / FORGE.id / (FORGE.id + ".json")).string());
}

TEST(InstallerRunText, LastLinesAndExitStatus) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string lines;
  };
  // A final newline ends the last line and adds none, so "x\n\n" holds "x" and an empty line, and
  // asking for one gives the empty one. CRLF counts as a line end, a lone CR stays in the text.
  for (const Case& c : std::vector<Case>{{"", 30, ""},
                                         {"a\r\nb\r\nc\r\n", 2, "b\nc"},
                                         {"a\nb\n\nc", 30, "a\nb\n\nc"},
                                         {"a\rb\n", 30, "a\rb"},
                                         {"x\n\n", 1, ""}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(install::last_lines(c.text, c.count), c.lines);
  }
  EXPECT_EQ(install::exit_status_text({1, std::nullopt}), "exit status: 1");
  EXPECT_EQ(install::exit_status_text({std::nullopt, SIGKILL}), "signal: 9 (SIGKILL)");
}

TEST(InstallerRunText, AMissingLogLeavesTheLinesEmpty) {
  fakes::TempDir root;
  const install::InstallerRun run{{1, std::nullopt}, "out", "err"};
  EXPECT_EQ(install::installer_failure_message(run, root.path()),
            "Forge installer завершился ошибкой (exit status: 1). stdout: out\nstderr: err\n"
            "installer.jar.log (последние строки):\n");
}

}  // namespace
