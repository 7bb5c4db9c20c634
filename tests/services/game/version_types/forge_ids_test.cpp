/*
 * Checks how a profile id is split into game version and loader build, and how a profile is
 * recognised as Forge-like. The two differ in strictness: the parsers need the exact lower-case
 * separator with text on both sides, while recognition accepts other letter case in the id and
 * also looks at the main class and library names. An id that does not parse can therefore still
 * count as a Forge profile.
 */
#include "services/game/version_types/forge_ids.hpp"

#include <gtest/gtest.h>

namespace {

using namespace services::game::version_types;

// An empty optional means that parser must refuse the id. No row satisfies both parsers.
struct IdCase {
  const char* id;
  std::optional<LoaderIdParts> forge;
  std::optional<LoaderIdParts> neoforge;
};

TEST(ForgeIds, SplitAtTheFirstSeparator) {
  // Both halves are trimmed, no-break and ideographic spaces included, and neither may end up
  // blank. Text from a second separator on is dropped, so "47.2.0-forge-extra" gives "47.2.0". The
  // text "-neoforge-" does not contain "-forge-", which keeps the two parsers apart.
  const IdCase cases[] = {
      {"1.20.1-forge-47.2.0", LoaderIdParts{"1.20.1", "47.2.0"}, std::nullopt},
      {" 1.20.1 -forge- 47.2.0 ", LoaderIdParts{"1.20.1", "47.2.0"}, std::nullopt},
      {"\u00A01.20.1\t-forge-47.2.0\u3000", LoaderIdParts{"1.20.1", "47.2.0"}, std::nullopt},
      {"1.20.1-forge-47.2.0-forge-extra", LoaderIdParts{"1.20.1", "47.2.0"}, std::nullopt},
      {"1.20.1-forge-", std::nullopt, std::nullopt},
      {"-forge-47.2.0", std::nullopt, std::nullopt},
      {"1.20.1-forge- -forge-x", std::nullopt, std::nullopt},
      {"1.20.1", std::nullopt, std::nullopt},
      {"1.20.1-Forge-47.2.0", std::nullopt, std::nullopt},
      {"1.21.1-neoforge-21.1.1", std::nullopt, LoaderIdParts{"1.21.1", "21.1.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(parse_forge_id(c.id), c.forge);
    EXPECT_EQ(parse_neoforge_id(c.id), c.neoforge);
  }
}

TEST(ForgeIds, ForgeProfileMarkers) {
  const auto libs = [](std::initializer_list<const char*> names) {
    std::vector<Library> out;
    for (const char* n : names) {
      Library library;
      library.name = n;
      out.push_back(std::move(library));
    }
    return out;
  };
  // Rows with id "custom" and main class "M" carry no marker in either, so their libraries alone
  // decide.
  struct Case {
    const char* name;
    const char* id;
    const char* main_class;
    std::vector<Library> libraries;
    bool forge;
  } cases[] = {
      {"id ignores case", "1.20.1-Forge-47.2.0", "net.minecraft.client.main.Main", {}, true},
      {"neoforge id", "1.21.1-neoforge-21.1.1", "net.minecraft.client.main.Main", {}, true},
      {"bootstrap main class", "custom", "cpw.mods.bootstraplauncher.BootstrapLauncher", {}, true},
      {"forge main class", "custom", "net.minecraftforge.Launcher", {}, true},
      {"neoforge main class alone", "custom", "net.neoforged.NeoForgeLauncher", {}, false},
      {"fabric", "fabric-loader-x", "net.fabricmc.loader.impl.launch.knot.KnotClient",
       libs({"net.fabricmc:fabric-loader:0.15.11", "org.ow2.asm:asm:9.6"}), false},
      {"forge library", "custom", "M", libs({"a:b:1", "net.minecraftforge:forge:47.2.0"}), true},
      {"securejarhandler", "custom", "M", libs({"CPW.MODS:SecureJarHandler:2.1"}), true},
      {"other cpw.mods library", "custom", "M", libs({"cpw.mods:jarhandler:1.0"}), true},
      {"cpw.mods library of neoforge", "custom", "M", libs({"cpw.mods:neoforge-jarhandler:1.0"}),
       false},
      {"cpw.mods not at the start", "custom", "M", libs({"x.cpw.mods:jarhandler:1.0"}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_forge_profile(c.id, c.main_class, c.libraries), c.forge);
  }
}

}  // namespace
