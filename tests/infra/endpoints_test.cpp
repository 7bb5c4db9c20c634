/*
 * Checks the table of service addresses, each with a default and an environment variable that can
 * replace it, and keeps README.md in step with that table. The lookup is called again after each
 * change to the environment, so it must read the variable at every call. Addresses end without a
 * slash, in the defaults as in overrides, which lets repository paths be appended with a single
 * slash between.
 */
#include "infra/endpoints.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "fakes/temp_dir.hpp"

namespace {

using infra::endpoints::all;
using infra::endpoints::url;

TEST(Endpoints, DefaultUnlessTheVariableGivesAValue) {
  const auto& e = infra::endpoints::MOJANG_RESOURCES;
  unsetenv(std::string(e.variable).c_str());
  EXPECT_EQ(url(e), "https://resources.download.minecraft.net");
  setenv("QUARNEL_MOJANG_RESOURCES_URL", "http://127.0.0.1:4321/", 1);
  EXPECT_EQ(url(e), "http://127.0.0.1:4321");
  setenv("QUARNEL_MOJANG_RESOURCES_URL", "  ", 1);
  EXPECT_EQ(url(e), "https://resources.download.minecraft.net");
}

TEST(Endpoints, TableIsWellFormed) {
  std::set<std::string_view> names;
  for (const auto& e : all()) {
    SCOPED_TRACE(std::string(e.variable));
    EXPECT_TRUE(names.insert(e.variable).second) << "listed twice";
    EXPECT_TRUE(e.variable.starts_with("QUARNEL_"));
    EXPECT_FALSE(e.default_url.ends_with("/"));
    // Only the cape service is a plain-HTTP origin.
    if (e.variable == "QUARNEL_OPTIFINE_URL") EXPECT_TRUE(e.default_url.starts_with("http://"));
    else EXPECT_TRUE(e.default_url.starts_with("https://"));
  }
  // Adding or removing an endpoint means changing this count as well as the README table.
  EXPECT_EQ(names.size(), 33u);
}

TEST(Endpoints, ReadmeListsEveryVariable) {
  const std::string readme = fakes::read_file(std::filesystem::path(QUARNEL_PROJECT_DIR) / "README.md");
  for (const auto& e : all()) {
    SCOPED_TRACE(std::string(e.variable));
    // The backticks match the whole name, so a variable whose name merely begins the same way does
    // not count.
    const auto at = readme.find("`" + std::string(e.variable) + "`");
    ASSERT_NE(at, std::string::npos);
    // The row runs from the name to the end of its line, so the default address must stand after
    // the name on that same line.
    const std::string row = readme.substr(at, readme.find('\n', at) - at);
    EXPECT_NE(row.find(std::string(e.default_url)), std::string::npos) << row;
  }
  EXPECT_NE(readme.find("`PLATFORM_API_BASE_URL`"), std::string::npos);
  EXPECT_NE(readme.find("`VITE_API_BASE_URL`"), std::string::npos);
}

TEST(Endpoints, ForgeRepositoriesFollowTheirHosts) {
  for (const char* v : {"QUARNEL_FORGE_MIRROR_URL", "QUARNEL_FORGE_MAVEN_URL", "QUARNEL_NEOFORGE_MAVEN_URL"})
    unsetenv(v);
  EXPECT_EQ(infra::endpoints::forge_mirror_base(), "https://maven.creeperhost.net");
  EXPECT_EQ(infra::endpoints::forge_mirror_maven(), "https://maven.creeperhost.net/net/minecraftforge/forge");
  EXPECT_EQ(infra::endpoints::forge_official_maven(),
            "https://maven.minecraftforge.net/net/minecraftforge/forge");
  EXPECT_EQ(infra::endpoints::neoforge_maven(),
            "https://maven.neoforged.net/releases/net/neoforged/neoforge");
  // Overriding the base moves the repository too: the slash after m is dropped and the fixed path
  // follows it.
  setenv("QUARNEL_FORGE_MIRROR_URL", "http://127.0.0.1:9/m/", 1);
  EXPECT_EQ(infra::endpoints::forge_mirror_base(), "http://127.0.0.1:9/m");
  EXPECT_EQ(infra::endpoints::forge_mirror_maven(), "http://127.0.0.1:9/m/net/minecraftforge/forge");
}

}  // namespace
