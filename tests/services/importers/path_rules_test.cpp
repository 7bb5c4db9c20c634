/*
 * Checks how a launcher's folder is recognised and how a path typed by the user becomes a root, an
 * instances folder and a launcher type. Each test lays out a small tree in a temporary folder and
 * passes a path to autodetect_launcher_type or normalize_launcher_path. Refusals are compared
 * through failure() as message texts, so a reworded message fails here. The later tests cover
 * InstanceDir in the launcher's config: how it is parsed, its size bound and values that name no
 * folder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fakes/peak_memory.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"
#include "services/importers/detect.hpp"
#include "services/importers/launcher_folders.hpp"
#include "services/importers/resolve.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::importers;
using enum ExternalLauncherType;
using importers_test::lay_out;
using namespace std::string_literals;

// The probe is relative to the top of the tree; with no entries it names nothing on disk.
struct DetectCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> entries;
  const char* probe;
  ExternalLauncherType expected;
};

// Rows with two signs fix the order they are tried in: prismlauncher.cfg beats multimc.cfg, and
// ATLauncher.conf beats settings.json. The folder name is compared whole and without regard to
// case, so "MineCraft" matches and "minecraft2" does not.
TEST(LauncherDetection, RecognisesEachKindByItsSigns) {
  const std::vector<DetectCase> cases = {
      {"both cfgs: prism first",
       {{"r/prismlauncher.cfg", ""}, {"r/multimc.cfg", ""}},
       "r",
       prism_launcher},
      {"multimc cfg", {{"r/multimc.cfg", ""}, {"r/instances/", ""}}, "r", multi_m_c},
      {"instances of a prism root",
       {{"r/prismlauncher.cfg", ""}, {"r/instances/", ""}},
       "r/instances",
       prism_launcher},
      {"instance/instances climbs twice",
       {{"r/multimc.cfg", ""}, {"r/instances/instance/", ""}},
       "r/instances/instance",
       multi_m_c},
      {"minecraft in any case with Instances",
       {{"MineCraft/Instances/", ""}},
       "MineCraft",
       curse_forge},
      {"longer name with Instances", {{"minecraft2/Instances/", ""}}, "minecraft2", unknown},
      {"upper-case instances folder", {{"x/INSTANCES/", ""}}, "x/INSTANCES", curse_forge},
      {"ATLauncher.conf before settings.json",
       {{"r/instances/", ""}, {"r/ATLauncher.conf", ""}, {"r/settings.json", ""}},
       "r",
       a_t_launcher},
      {"settings.json", {{"r/instances/", ""}, {"r/settings.json", ""}}, "r", g_d_launcher},
      {"data/instances", {{"r/data/instances/", ""}}, "r", g_d_launcher},
      {"empty folder", {{"empty/", ""}}, "empty", unknown},
      {"missing path", {}, "nowhere", unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row: the rows reuse "r", and a config left by one row would be a sign
    // in the next.
    fakes::TempDir t;
    // An initializer_list cannot be made from a vector, so each entry goes in as a list of one.
    for (const auto& e : c.entries) lay_out(t.path(), {e});
    EXPECT_EQ(autodetect_launcher_type(t / c.probe), c.expected);
  }
}

// Gives "ok" on success, so an unexpected success shows up as a plain mismatch instead of reading
// an error that is not there.
std::string failure(ExternalLauncherType kind, std::optional<std::string_view> path) {
  auto r = normalize_launcher_path(kind, path);
  return r ? "ok" : r.error();
}

TEST(LauncherPathRules, BlankAndUnrecognisedFolders) {
  fakes::TempDir t;
  lay_out(t.path(), {{"empty/", ""}, {"plain-file", "x"}});
  const std::string blank_auto =
      "Не указан путь к лаунчеру. Укажите корень лаунчера или папку instances.";
  EXPECT_EQ(failure(auto_detect, "  \t "), blank_auto);
  EXPECT_EQ(failure(auto_detect, std::nullopt), blank_auto);
  // Only auto_detect gets the longer hint for a blank path; unknown gets the short one here,
  // though it detects like auto_detect once a path is given.
  EXPECT_EQ(failure(multi_m_c, "  \t "), "Не указан путь к лаунчеру.");
  EXPECT_EQ(failure(unknown, ""), "Не указан путь к лаунчеру.");
  const std::string unrecognised = "Не удалось определить тип лаунчера по указанному пути.";
  EXPECT_EQ(failure(auto_detect, (t / "empty").string()), unrecognised);
  EXPECT_EQ(failure(unknown, (t / "empty").string()), unrecognised);

  // A file that is not named "instances" has no instances folder under any rule.
  const std::string file = (t / "plain-file").string();
  EXPECT_EQ(failure(a_t_launcher, file),
            "Не найдена папка instances. Укажите корень ATLauncher или саму папку instances.");
  EXPECT_EQ(failure(g_d_launcher, file),
            "Не найдена папка instances. Укажите корень GDLauncher (Next/Carbon) или папку "
            "instances.");
  EXPECT_EQ(failure(curse_forge, file),
            "Не найдена папка Instances. Укажите корень CurseForge (…/curseforge/minecraft) или "
            "…/Instances.");
  EXPECT_EQ(failure(prism_launcher, file), "Не удалось прочитать конфиг лаунчера (InstanceDir).");
  // A path that does not exist is reported as such, ahead of any complaint about the config or the
  // instances folder.
  EXPECT_EQ(failure(multi_m_c, (t / "gone").string()),
            "Путь не найден. Укажите папку лаунчера или папку instances.");
  EXPECT_EQ(failure(curse_forge, (t / "gone").string()),
            "Путь не найден. Укажите корень CurseForge или папку Instances.");
  // "/" exists, so it passes that check, but it is its own parent and there is nowhere to climb.
  EXPECT_EQ(failure(curse_forge, "/"),
            "Не найдена папка Instances. Укажите корень CurseForge "
            "(…/curseforge/minecraft) или …/Instances.");
}

TEST(LauncherPathRules, RootsAndInstancesFoldersOfEachKind) {
  fakes::TempDir t;
  // "gd" has both layouts, which shows that instances is taken before data/instances; "gd-next"
  // has only the nested one.
  lay_out(t.path(), {{"cf/Instances/", ""},
                     {"gd/instances/", ""},
                     {"gd/data/instances/", ""},
                     {"gd-next/data/instances/", ""},
                     {"atl/instances/", ""},
                     {"atl/ATLauncher.conf", ""}});
  struct Case {
    ExternalLauncherType kind;
    std::string path, root, instances;
    // The type reported back; it differs from kind when kind is auto_detect or unknown and the
    // folder decides.
    ExternalLauncherType used;
  };
  const std::string b = t.path().string();
  const std::vector<Case> cases = {
      {curse_forge, b + "/cf", b + "/cf", b + "/cf/Instances", curse_forge},
      {curse_forge, b + "/cf/Instances", b + "/cf", b + "/cf/Instances", curse_forge},
      {auto_detect, "  " + b + "/cf/Instances  ", b + "/cf", b + "/cf/Instances", curse_forge},
      {g_d_launcher, b + "/gd", b + "/gd", b + "/gd/instances", g_d_launcher},
      {g_d_launcher, b + "/gd-next", b + "/gd-next", b + "/gd-next/data/instances", g_d_launcher},
      {a_t_launcher, b + "/atl/instances", b + "/atl", b + "/atl/instances", a_t_launcher},
      {unknown, b + "/atl", b + "/atl", b + "/atl/instances", a_t_launcher},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = normalize_launcher_path(c.kind, c.path);
    // The checks below read through r, which holds no value after a refusal, so the first refused
    // row ends the whole test.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->root, c.root);
    EXPECT_EQ(r->instances_dir, c.instances);
    EXPECT_EQ(r->launcher_type, c.used);
  }
}

// The key matches in any case and blanks around key and value are dropped: "  instancedir  =  my
// inst \r\n" gives "my inst", with its inner space kept.
TEST(LauncherPathRules, MultiMcConfigNamesTheInstancesFolder) {
  fakes::TempDir t;
  // Lies outside the launcher root r made for each row, so only a value taken as absolute can lead
  // here.
  const std::string abs = (t / "elsewhere").string();
  fs::create_directories(abs);
  struct Case {
    const char* name;
    std::string cfg;
    std::string instances;  // relative to the root, or absolute
  };
  const std::vector<Case> cases = {
      {"absolute", "InstanceDir=" + abs + "\n", abs},
      {"lower-case padded key, relative value", "  instancedir  =  my inst \r\n", "my inst"},
      {"commented line ignored", "#InstanceDir=skipped\n", "instances"},
      {"first of two wins", "InstanceDir=first\nInstanceDir=second\n", "first"},
      {"empty value is the root", "InstanceDir=\n", ""},
      {"section header and blank lines", "[General]\n\nLanguage=en\nInstanceDir=first\n", "first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir r;
    // Every relative folder a row could pick exists, "skipped" included, so a wrong pick shows as
    // a wrong path and not as a missing folder.
    lay_out(r.path(), {{"multimc.cfg", c.cfg},
                       {"instances/", ""},
                       {"my inst/", ""},
                       {"first/", ""},
                       {"second/", ""},
                       {"skipped/", ""}});
    auto got = normalize_launcher_path(multi_m_c, r.path().string());
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->root, r.path().string());
    // Joining an absolute path replaces the left side, so one expression serves both kinds of
    // value. Joining "" adds a trailing slash, and fs::path tells "root/" from "root".
    EXPECT_EQ(fs::path(got->instances_dir), r.path() / c.instances);
  }

  fakes::TempDir r;
  lay_out(r.path(), {{"instances/", ""}, {"multimc.cfg", "InstanceDir=instances\n"}});
  // Prism does not fall back on multimc.cfg, even when the InstanceDir in it is good.
  EXPECT_EQ(failure(prism_launcher, r.path().string()),
            "Не удалось прочитать конфиг лаунчера (InstanceDir).");
  // Now the config can be read but names a folder that is absent, which has its own message.
  lay_out(r.path(), {{"multimc.cfg", "InstanceDir=missing\n"}});
  EXPECT_EQ(failure(multi_m_c, r.path().string()),
            "Не найдена папка instances. Укажите корень PrismLauncher/MultiMC или саму папку "
            "instances.");
}

// Listing order is the file system's, so the test reads it first and plants the instance at
// the 40th and then the 41st listed entry.
TEST(LauncherPathRules, MultiMcInstancesFolderIsFoundAmongTheFirstFortyEntriesOnly) {
  fakes::TempDir t;
  for (int i = 0; i < 45; ++i) fs::create_directories(t / ("folder" + std::to_string(i)));
  std::vector<fs::path> listed;
  for (const auto& e : fs::directory_iterator(t.path())) listed.push_back(e.path());
  ASSERT_EQ(listed.size(), 45u);

  // Index 40 is the 41st entry. The file goes inside a listed folder, so the top folder gains no
  // entry.
  fakes::write_file(listed[40] / "instance.cfg", "name=late");
  EXPECT_EQ(failure(multi_m_c, t.path().string()),
            "Не удалось прочитать конфиг лаунчера (InstanceDir).");

  // Index 39 is the 40th entry, the last one looked at; mmc-pack.json alone is enough of a sign.
  fakes::write_file(listed[39] / "mmc-pack.json", "{}");
  auto found = normalize_launcher_path(multi_m_c, t.path().string());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->instances_dir, t.path().string());
  // The path given was itself the instances folder, so the root is its parent.
  EXPECT_EQ(found->root, t.path().parent_path().string());
}

// The launcher's config is that program's file: one past its bound is refused unread with a
// message naming it and the bound; a file at the bound still reads.
TEST(LauncherPathRules, MultiMcConfigPastItsBoundIsRefusedUnread) {
  const std::uint64_t bound = infra::body_bounds::MAX_LAUNCHER_CONFIG_BYTES;
  fakes::TempDir r;
  lay_out(r.path(), {{"instances/", ""}, {"custom/", ""}});
  const fs::path cfg = r / "prismlauncher.cfg";
  // A value padded with blanks to the bound, and the same file one byte longer.
  std::string text = "InstanceDir=custom";
  // bound - 1 bytes here and the newline make exactly bound; the extra blank in the later write
  // makes bound + 1.
  text.resize(bound - 1, ' ');
  fakes::write_file(cfg, text + "\n");
  auto at_bound = normalize_launcher_path(prism_launcher, r.path().string());
  ASSERT_TRUE(at_bound) << at_bound.error();
  EXPECT_EQ(fs::path(at_bound->instances_dir), r / "custom");

  fakes::write_file(cfg, text + " \n");
  EXPECT_EQ(
      failure(prism_launcher, r.path().string()),
      "Не удалось прочитать конфиг лаунчера (InstanceDir): Файл " + cfg.string() + " больше 1 МиБ");

  // Of 64 MiB, on a disk that holds none of it: nothing of it is read.
  fakes::sparse_file(cfg, 64 * fakes::MiB, "InstanceDir=custom\n");
  // Started after the file is made, so that only the refusal is measured.
  const fakes::PeakMemory peak;
  EXPECT_TRUE(failure(prism_launcher, r.path().string()).ends_with(" больше 1 МиБ"));
  EXPECT_LT(peak.growth(), 8 * fakes::MiB);
}

// The system reads a path only up to a NUL, so such a value would name another folder.
TEST(LauncherPathRules, InstanceDirWithANulNamesNoFolder) {
  fakes::TempDir r;
  lay_out(r.path(), {{"instances/", ""}, {"real/", ""}});
  // The s suffix keeps the bytes after the NUL. Cut at the NUL, the value would be "real", which
  // exists, and the call would succeed.
  fakes::write_file(r / "multimc.cfg", "InstanceDir=real\0/../elsewhere\n"s);
  EXPECT_EQ(failure(multi_m_c, r.path().string()),
            "Не найдена папка instances. Укажите корень PrismLauncher/MultiMC или саму папку "
            "instances.");
}

}  // namespace
