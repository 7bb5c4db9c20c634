/*
 * Writes the metadata files of several launchers into temporary folders and compares what is read
 * from them with a record of name, loader, game version and loader version, in that order. The
 * earlier tests call one function each and fix its rules for fallbacks and odd values. The later
 * ones go through read_instance_loader_meta, which chooses readers by launcher kind, takes a
 * missing name from instance.cfg and cleans or drops bad values. A missing value and an empty one
 * are different results, so some expectations hold an empty string.
 */
#include "services/importers/instance_meta.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/peak_memory.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"
#include "services/importers/launcher_folders.hpp"

namespace services::importers {

// Failures show the four values rather than the record's bytes.
void PrintTo(const InstanceLoaderMeta& meta, std::ostream* out) {
  // GoogleTest finds PrintTo through the namespace of its argument, so this has to stay in
  // services::importers; in the unnamed namespace below it would be ignored. A missing value
  // prints as none, an empty one as a pair of quotes.
  for (const auto* value : {&meta.name, &meta.loader, &meta.game_version, &meta.loader_version})
    *out << (*value ? "\"" + **value + "\" " : std::string("none "));
}

}  // namespace services::importers

namespace {

namespace fs = std::filesystem;
using namespace services::importers;
using enum ExternalLauncherType;
using importers_test::lay_out;
using Meta = InstanceLoaderMeta;
using namespace std::string_literals;

const std::optional<std::string> none;

// The search goes line by line to the first name with a value. Only the first equals sign splits a
// line, and the key is trimmed and compared without letter case. Section headers and empty lines
// are skipped, but another line without an equals sign stops the search and hides a name below it.
TEST(InstanceCfgName, KeyLookupRules) {
  struct Case {
    const char* name;
    std::string cfg;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"padded capital key", "  NAME  =  Pack One  \r\n", "Pack One"},
      {"empty value passed over", "name=\nname=Second\n", "Second"},
      {"value keeps later equals signs", "name=a=b\n", "a=b"},
      {"section header passed over", "[General]\nname=Pack\n", "Pack"},
      {"empty line passed over", "\nname=Pack\n", "Pack"},
      {"other line without equals ends the search", "garbage\nname=Pack\n", none},
      {"no name", "iconKey=x\n", none},
      {"not UTF-8", "name=\xff\n", none},
      {"an editor's byte-order mark before the first key", "\xEF\xBB\xBFname=Pack\n", "Pack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir t;
    fakes::write_file(t / "instance.cfg", c.cfg);
    EXPECT_EQ(multimc_instance_name(t.path()), c.expected);
  }
  fakes::TempDir empty;
  EXPECT_EQ(multimc_instance_name(empty.path()), none);
}

// The loader and its version are settled separately: with Forge 47.2.0 followed by a NeoForged
// entry without a version, the loader becomes neoforge and 47.2.0 stays. The game's uid must match
// in letter case, unlike the loader's, and its first entry with a version wins, hence 1.19. With
// no loader component the loader stays missing, not vanilla.
TEST(MmcPackComponents, LoaderAndVersions) {
  struct Case {
    const char* name;
    std::string pack;
    Meta expected;
  };
  const std::vector<Case> cases = {
      {"fabric",
       R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"},
                          {"uid": "net.fabricmc.intermediary", "version": "1.20.1"},
                          {"uid": "net.fabricmc.fabric-loader", "version": "0.15.11"}]})",
       {none, "fabric", "1.20.1", "0.15.11"}},
      {"no loader element is no vanilla",
       R"({"components": [{"uid": "net.minecraft", "version": "1.21"}]})",
       {none, none, "1.21", none}},
      {"later loader decides, earlier version stays",
       R"({"components": [{"uid": "net.minecraftforge", "version": "47.2.0"},
                          {"uid": "NET.NeoForged"}]})",
       {none, "neoforge", none, "47.2.0"}},
      {"uid case matters for the game, the first versioned one wins",
       R"({"components": [{"uid": "Net.Minecraft", "version": "9"}, {"uid": "net.minecraft"},
                          {"uid": "net.minecraft", "version": "1.19"},
                          {"uid": "net.minecraft", "version": "1.18"},
                          {"uid": "org.quiltmc.quilt-loader", "version": ""}]})",
       {none, "quilt", "1.19", ""}},
      {"components not an array", R"({"components": {}})", {}},
      {"invalid JSON", "{", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir t;
    fakes::write_file(t / "mmc-pack.json", c.pack);
    EXPECT_EQ(multimc_component_loader_and_version(t.path()), c.expected);
  }
}

// Fabric is recognised inside a longer label, but neo only as the whole label, since neo2 gives
// nothing. NeoForge must not come out as forge although it contains that word.
TEST(LoaderNames, FreeFormLabels) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"  NeoForge ", "neoforge"},
      {"neo", "neoforge"},
      {"Fabric Loader", "fabric"},
      {"QUILT", "quilt"},
      {"forge", "forge"},
      {"Vanilla", "vanilla"},
      {"minecraft", "vanilla"},
      {"none", "vanilla"},
      {"liteloader", none},
      {"  ", none},
      {"", none},
      {"neo2", none}};
  for (const auto& [label, expected] : cases)
    EXPECT_EQ(normalize_loader_name(label), expected) << label;
}

// The id serves as the game version unless it holds a letter: pack-id gives way to
// launcher.version.minecraft. An empty name in the launcher block hides the top-level one, so the
// name ends up missing. An unknown loader label counts as vanilla but keeps its version, as Rift
// with 1 shows.
TEST(AtLauncherMeta, NamesVersionsAndLoaders) {
  struct Case {
    const char* name;
    std::string file;  // instance.json, or instance.json.bak when it starts with "bak:"
    Meta expected;
  };
  const std::vector<Case> cases = {
      {"launcher block",
       R"({"id": "1.20.1", "launcher": {"name": "Pack", "loaderVersion": {"type": "Fabric",
           "version": "0.15.0"}}})",
       {"Pack", "fabric", "1.20.1", "0.15.0"}},
      {"id with a letter falls back, top-level loader block",
       R"({"id": "pack-id", "name": "Top", "launcher": {"version": {"minecraft": "1.19.2"}},
           "loaderVersion": {"type": "Forge", "version": ""}})",
       {"Top", "forge", "1.19.2", ""}},
      {"empty launcher name does not fall back; minecraftVersion; no loader is vanilla",
       R"({"launcher": {"name": ""}, "name": "Top", "minecraftVersion": "1.16.5"})",
       {none, "vanilla", "1.16.5", none}},
      {"unknown label keeps its version",
       R"({"loaderVersion": {"type": "Rift", "version": "1"}})",
       {none, "vanilla", none, "1"}},
      {"bak:backup read when the file is missing",
       R"({"name": "From backup", "id": "1.12.2"})",
       {"From backup", "vanilla", "1.12.2", none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir t;
    // The prefix in the case's name decides which file is written. Just one of the two exists, so
    // the backup case can't get its values elsewhere.
    const bool bak = std::string_view(c.name).starts_with("bak:");
    fakes::write_file(t / (bak ? "instance.json.bak" : "instance.json"), c.file);
    EXPECT_EQ(parse_atlauncher_meta(t.path()), c.expected);
  }
  fakes::TempDir broken;
  fakes::write_file(broken / "instance.json", "not json");
  // A file that can't be parsed leaves the loader missing too, whereas a readable one without a
  // loader gives vanilla.
  EXPECT_EQ(parse_atlauncher_meta(broken.path()), Meta{});
}

// The loader's version is the part of the label between the first and second dash:
// fabric-0.15.11-1.20.4 gives 0.15.11. A forgeVersion member replaces it even when empty. An
// unmapped label counts as forge, but a missing one leaves the loader vanilla and its forgeVersion
// unused.
TEST(CurseForgeAppMeta, BaseModLoader) {
  struct Case {
    const char* name;
    std::string file;
    Meta expected;
  };
  const std::vector<Case> cases = {
      {"version from the label",
       R"({"name": "CF", "gameVersion": "1.20.1", "baseModLoader": {"name": "forge-47.2.0"}})",
       {"CF", "forge", "1.20.1", "47.2.0"}},
      {"fabric label with two versions",
       R"({"baseModLoader": {"name": "fabric-0.15.11-1.20.4", "minecraftVersion": "1.20.4"}})",
       {none, "fabric", "1.20.4", "0.15.11"}},
      {"forgeVersion wins over the label",
       R"({"baseModLoader": {"name": "neoforge-1", "forgeVersion": ""}})",
       {none, "neoforge", none, ""}},
      {"unmapped label is forge",
       R"({"name": "", "baseModLoader": {"name": "mystery", "forgeVersion": "14.23"}})",
       {none, "forge", none, "14.23"}},
      {"label without dash",
       R"({"baseModLoader": {"name": "forge"}})",
       {none, "forge", none, none}},
      {"no baseModLoader is vanilla",
       R"({"gameVersion": "1.8.9"})",
       {none, "vanilla", "1.8.9", none}},
      {"an editor's byte-order mark",
       "\xEF\xBB\xBF"s + R"({"name": "CF", "gameVersion": "1.8.9"})",
       {"CF", "vanilla", "1.8.9", none}},
      {"empty label sets nothing",
       R"({"baseModLoader": {"forgeVersion": "1"}})",
       {none, "vanilla", none, none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir t;
    fakes::write_file(t / "minecraftinstance.json", c.file);
    EXPECT_EQ(parse_curseforge_meta(t.path()), c.expected);
  }
}

TEST(GdLauncherMeta, LoaderTypesAndVersions) {
  struct Case {
    const char* name;
    std::string file;
    Meta expected;
  };
  const std::vector<Case> cases = {
      {"numbered fabric",
       R"({"name": "GD", "loader": {"loaderType": 2, "mcVersion": "1.20.1", "loaderVersion": "0.14"}})",
       {"GD", "fabric", "1.20.1", "0.14"}},
      {"unknown number is vanilla",
       R"({"loader": {"loaderType": 7, "minecraftVersion": "1.19"}})",
       {none, "vanilla", "1.19", none}},
      {"named quilt", R"({"loader": {"loaderType": "Quilt"}})", {none, "quilt", none, none}},
      {"fraction names nothing",
       R"({"loader": {"loaderType": 1.0}})",
       {none, "vanilla", none, none}},
      {"empty mcVersion does not fall back; modpack version",
       R"({"loader": {"mcVersion": "", "minecraftVersion": "1.2", "loaderVersion": ""},
           "modpack": {"minecraft": "1.18.2"}})",
       {none, "vanilla", "1.18.2", none}},
      {"numbered neoforge", R"({"loader": {"loaderType": 4}})", {none, "neoforge", none, none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir t;
    fakes::write_file(t / "config.json", c.file);
    EXPECT_EQ(parse_gdlauncher_meta(t.path()), c.expected);
  }
}

TEST(InstanceMetaByKind, AutoTriesTheJsonFormatsThenMultiMc) {
  fakes::TempDir cf;
  fakes::write_file(cf / "minecraftinstance.json", R"({"gameVersion": "1.20.1"})");
  fakes::write_file(cf / "instance.json", R"({"name": "ATL", "id": "1.12"})");
  fakes::write_file(cf / "instance.cfg", "name=From cfg\n");
  // The CurseForge file is taken ahead of instance.json, so the version is 1.20.1 and not 1.12. It
  // has no name, and the gap is filled from instance.cfg, not with ATL from the file passed over.
  EXPECT_EQ(read_instance_loader_meta(auto_detect, cf.path()),
            (Meta{"From cfg", "vanilla", "1.20.1", none}));

  fakes::TempDir mmc;
  fakes::write_file(mmc / "mmc-pack.json",
                    R"({"components": [{"uid": "net.minecraft", "version": "1.21"}]})");
  // With none of the other launchers' files there, the component file is read, and its missing
  // loader stays missing instead of turning into vanilla.
  EXPECT_EQ(read_instance_loader_meta(unknown, mmc.path()), (Meta{none, none, "1.21", none}));

  fakes::TempDir prism;
  fakes::write_file(prism / "instance.cfg", "[General]\nname=Prism pack\n");
  fakes::write_file(prism / "mmc-pack.json",
                    R"({"components": [{"uid": "net.minecraftforge", "version": "47"}]})");
  EXPECT_EQ(read_instance_loader_meta(prism_launcher, prism.path()),
            (Meta{"Prism pack", "forge", none, "47"}));
  // Any kind falls back to the instance.cfg name.
  EXPECT_EQ(read_instance_loader_meta(g_d_launcher, prism.path()).name, "Prism pack");
}

// What another launcher's files hold is shown, stored and joined into paths: names lose their
// control characters and are cut, versions that are no version are left out.
TEST(InstanceMetaByKind, ValuesAreCleanedBeforeTheyAreUsed) {
  struct Case {
    const char* name;
    ExternalLauncherType kind;
    std::vector<std::pair<std::string, std::string>> files;
    Meta expected;
  };
  // A loader version of 128 characters still passes; with one more digit it is left out. Bad
  // versions are dropped whole, not repaired, so 1.20.1 followed by a NUL or a line break gives
  // none.
  const std::string v128(128, '7');
  // The first name is split into several literals because a hex escape takes in the hex digits
  // after it, and a B or D would become part of the number. U+0085, a control character of two
  // bytes in UTF-8, has to go like the one-byte ones. A name of control characters only is empty
  // once cleaned, and must then count as missing for instance.cfg to supply one.
  const std::vector<Case> cases = {
      {"MultiMC name and component versions",
       prism_launcher,
       {{"instance.cfg",
         "name=A\x01"
         "B\x7F"
         " C\xC2\x85"
         "D\tE\n"},
        {"mmc-pack.json",
         R"({"components": [{"uid": "net.minecraft", "version": "1.20.1\u0000"},
                            {"uid": "net.fabricmc.fabric-loader", "version": ")" +
             v128 + R"("}]})"}},
       {"AB CDE", "fabric", none, v128}},
      {"ATLauncher id with a line break, loader version too long",
       a_t_launcher,
       {{"instance.json", R"({"launcher": {"name": "Tab\tName", "loaderVersion":
                              {"type": "Forge", "version": ")" +
                              v128 + "8" + R"("}},
                              "id": "1.20.1\n"})"}},
       {"TabName", "forge", none, none}},
      {"CurseForge app name of control characters only falls back to instance.cfg",
       curse_forge,
       {{"minecraftinstance.json", R"({"name": "\u0000\u0001", "gameVersion": "1.20.1"})"},
        {"instance.cfg", "name=From cfg\n"}},
       {"From cfg", "vanilla", "1.20.1", none}},
      {"GDLauncher name in Cyrillic is kept whole",
       g_d_launcher,
       {{"config.json", R"({"name": "Сборка 1", "loader": {"mcVersion": "1.21"}})"}},
       {"Сборка 1", "vanilla", "1.21", none}},
      {"GDLauncher name of more than 256 bytes is cut between two characters",
       g_d_launcher,
       {{"config.json", R"({"name": ")" + std::string(255, 'x') + "\xD1\x8F" + R"("})"}},
       {std::string(255, 'x'), "vanilla", none, none}},
      {"a NUL-padded instance.cfg name within the bound",
       multi_m_c,
       {{"instance.cfg", "name=Padded" + std::string(100'000, '\0') + "\n"}},
       {"Padded", none, none, none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir t;
    for (const auto& [name, text] : c.files) fakes::write_file(t / name, text);
    // The name of 255 letters and one two-byte character is 257 bytes long. A cut at 256 would
    // split that character, so it goes entirely and 255 bytes remain.
    EXPECT_EQ(read_instance_loader_meta(c.kind, t.path()), c.expected);
  }
}

// The CurseForge app lists every installed file in its instance file: only the members the
// import uses are kept while it is read, so a large one costs little more than its text.
TEST(CurseForgeAppMeta, ALargeFileCostsWhatItsKeptMembersHold) {
  fakes::TempDir t;
  const fs::path file = t / "minecraftinstance.json";
  {
    // Eight MiB of small objects, each of which a whole document would hold for some 80 bytes.
    std::string text = R"({"name": "Big Pack", "gameVersion": "1.20.1", "installedAddons": [{})";
    while (text.size() < 8 * fakes::MiB) text += ",{}";
    // The loader comes after the long list, so the reader has to get through all of it and still
    // pick this member up.
    text += R"(], "baseModLoader": {"name": "forge-47.2.0", "filename": "x"}})";
    fakes::write_file(file, text);
  }
  // Started once the block above has freed the text, so only the reading counts. At 3 bytes an
  // object the file holds about 2.8 million; at 80 bytes each they would take over 200 MiB, far
  // past the limit of 24.
  const fakes::PeakMemory peak;
  EXPECT_EQ(read_instance_loader_meta(curse_forge, t.path()),
            (Meta{"Big Pack", "forge", "1.20.1", "47.2.0"}));
  EXPECT_LT(peak.growth(), 24 * fakes::MiB);

  // One byte past its bound it is not read at all: nothing is known, as of a missing file.
  fakes::sparse_file(file, infra::body_bounds::MAX_LAUNCHER_INSTANCE_BYTES + 1,
                     "{\"name\": \"X\"}");
  // A new baseline, so the peak of the first read is not counted against the tighter limit.
  const fakes::PeakMemory past;
  EXPECT_EQ(read_instance_loader_meta(curse_forge, t.path()), (Meta{}));
  EXPECT_LT(past.growth(), 4 * fakes::MiB);
}

}  // namespace
