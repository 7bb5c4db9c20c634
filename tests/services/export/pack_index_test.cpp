// The text of "modrinth.index.json" as an export writes it.
#include "services/export/pack_index.hpp"

#include <gtest/gtest.h>

namespace {

namespace ex = services::build_export;
using models::profile::InstanceConfig;

// The loader version is optional so that a missing one and an empty one can be told apart in the
// cases.
InstanceConfig index_config_of(std::string loader, std::optional<std::string> loader_version,
                               std::string game_version = "1.20.1") {
  InstanceConfig c;
  c.name = "Pack";
  c.game_version = std::move(game_version);
  c.loader = std::move(loader);
  c.loader_version = std::move(loader_version);
  return c;
}

// Parsing and dumping again gives compact text with sorted keys, so the expected strings must list
// their keys alphabetically.
std::string index_dependencies_of(const std::optional<InstanceConfig>& config) {
  auto text = ex::build_manifest("id", config, {});
  EXPECT_TRUE(text) << text.error();
  return nlohmann::json::parse(*text)["dependencies"].dump();
}

TEST(ExportPackIndex, PrintsTheWholeIndexByteForByte) {
  const ex::ResolvedMrpackFile file{.path = "mods/a.jar",
                                    .sha1 = std::string(40, 'a'),
                                    .sha512 = std::string(128, 'b'),
                                    .downloads = {"https://cdn/a.jar"},
                                    .file_size = 12};
  // The blanks around the loader version must be gone in the index: " 0.15.7 " becomes "0.15.7".
  auto config = index_config_of("fabric", " 0.15.7 ");
  config.name = "Мой \"пак\"\\\x01";
  const auto text = ex::build_manifest("abc", config, {file});
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, R"({
  "dependencies": {
    "fabric-loader": "0.15.7",
    "minecraft": "1.20.1"
  },
  "files": [
    {
      "downloads": [
        "https://cdn/a.jar"
      ],
      "env": {
        "client": "required",
        "server": "required"
      },
      "fileSize": 12,
      "hashes": {
        "sha1": ")" + std::string(40, 'a') +
                       R"(",
        "sha512": ")" + std::string(128, 'b') +
                       R"("
      },
      "path": "mods/a.jar"
    }
  ],
  "formatVersion": 1,
  "game": "minecraft",
  "name": "Мой \"пак\"\\\u0001",
  "summary": "",
  "versionId": "abc"
})");
}

TEST(ExportPackIndex, DependenciesFollowTheConfiguredLoader) {
  // The loader name is compared without case but not trimmed, so " fabric" adds no loader. A
  // missing, empty or blank loader version becomes "*". The game version is copied with its
  // blanks, and an empty one leaves "minecraft" out.
  const std::vector<std::pair<std::optional<InstanceConfig>, std::string>> cases = {
      {index_config_of("Fabric", "1"), R"({"fabric-loader":"1","minecraft":"1.20.1"})"},
      {index_config_of("FABRIC", std::nullopt), R"({"fabric-loader":"*","minecraft":"1.20.1"})"},
      {index_config_of(" fabric", "1"), R"({"minecraft":"1.20.1"})"},
      {index_config_of("quilt", "  "), R"({"minecraft":"1.20.1","quilt-loader":"*"})"},
      {index_config_of("forge", ""), R"({"forge":"*","minecraft":"1.20.1"})"},
      {index_config_of("neo-forge", "20.4"), R"({"minecraft":"1.20.1","neoforge":"20.4"})"},
      {index_config_of("neoforge", "20.4", ""), R"({"neoforge":"20.4"})"},
      {index_config_of("vanilla", "x", " 1.20 "), R"({"minecraft":" 1.20 "})"},
      {std::nullopt, "{}"},
  };
  for (const auto& [config, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(index_dependencies_of(config), expected);
  }
}

TEST(ExportPackIndex, WithoutConfigOrFilesTheBuildIdNamesThePack) {
  const auto text = ex::build_manifest("id-1", std::nullopt, {});
  ASSERT_TRUE(text);
  const auto index = nlohmann::json::parse(*text);
  EXPECT_EQ(index["name"], "id-1");
  EXPECT_EQ(index["versionId"], "id-1");
  // The text is searched here because parsing would lose the layout: empty lists and objects stay
  // on one line.
  EXPECT_NE(text->find("\"files\": [],"), std::string::npos);
  EXPECT_NE(text->find("\"dependencies\": {},"), std::string::npos);
  EXPECT_FALSE(text->ends_with("\n"));

  auto broken = index_config_of("vanilla", std::nullopt);
  // A lone 0xFF byte is not valid UTF-8, which nlohmann::json by default refuses to print by
  // throwing; the caller must get an error value instead.
  broken.name = "\xff";
  EXPECT_FALSE(ex::build_manifest("id", broken, {}));
}

}  // namespace
