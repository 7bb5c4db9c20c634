/*
 * Checks what is listed from a launcher's instances folder: which folders count as instances, in
 * what order, and with what names, versions, loaders and icons. Listing tests go through
 * list_importable_instances, which resolves the path and type first, or call one scanner directly
 * to fix the type or the folder. The last tests take the walk over mods and the encoding of icons
 * by themselves. Entries are checked by position, so the comparison of ids comes first and the
 * field checks rely on it.
 */
#include "services/importers/scan.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/peak_memory.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"
#include "services/importers/instance_probe.hpp"
#include "services/importers/launcher_folders.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::importers;
using enum ExternalLauncherType;
using importers_test::lay_out;
using namespace std::string_literals;

// Keeps the order of the list, so one comparison checks both which folders were recognised and how
// they were sorted. An id is the folder's name.
std::vector<std::string> ids(const std::vector<ImportableInstance>& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i.id);
  return out;
}

// An instance.cfg or an mmc-pack.json makes a folder an instance, hidden or not. "mods-only" has
// neither and "a-file" is no folder, so eight entries under instances give six results.
TEST(MultiMcScan, RecognisedFoldersIconsAndRecords) {
  fakes::TempDir t;
  const fs::path root = t / "prism";
  // Each icon key has two candidate files, so the one chosen shows which extension is preferred:
  // png over jpg for alex, jpeg over gif for steve.
  lay_out(root, {{"prismlauncher.cfg", "InstanceDir=instances\n"},
                 {"instances/only-pack/mmc-pack.json",
                  R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"},
                                     {"uid": "net.fabricmc.fabric-loader", "version": "0.15"}]})"},
                 {"instances/.hidden/instance.cfg", "[General]\nname=hidden one\n"},
                 {"instances/mods-only/mods/a.jar", "x"},
                 {"instances/keyed/instance.cfg", "[General]\niconKey=steve\nname=Keyed\n"},
                 {"instances/both/instance.cfg", "name=Both\niconkey=alex\n"},
                 {"instances/slash/instance.cfg", "name=Slash\niconKey=../steve\n"},
                 {"instances/zero/instance.cfg", "name=Zero\n"},
                 {"instances/zero/icon.png", ""},
                 {"instances/a-file", "x"},
                 {"icons/steve.jpeg", "JPEG"},
                 {"icons/steve.gif", "GIF"},
                 {"icons/alex.jpg", "JPG"},
                 {"icons/alex.png", "PNG"}});

  auto listed = list_importable_instances(auto_detect, root.string());
  ASSERT_TRUE(listed) << listed.error();
  // Display names: "Both", "hidden one", "Keyed", "only-pack", "Slash", "Zero".
  EXPECT_EQ(ids(*listed),
            (std::vector<std::string>{"both", ".hidden", "keyed", "only-pack", "slash", "zero"}));
  const auto& both = (*listed)[0];
  EXPECT_EQ(both.launcher_type, prism_launcher);
  EXPECT_EQ(both.icon_path, (root / "icons/alex.png").string());
  // The three bytes "PNG" encode to four characters with no padding; the four bytes "JPEG" below
  // need "==" at the end.
  EXPECT_EQ(both.icon_data_uri, "data:image/png;base64,UE5H");
  const auto& keyed = (*listed)[2];
  EXPECT_EQ(keyed.icon_path, (root / "icons/steve.jpeg").string());
  EXPECT_EQ(keyed.icon_data_uri, "data:image/jpeg;base64,SlBFRw==");
  const auto& pack = (*listed)[3];
  // With no instance.cfg to name it, the instance is shown under its folder's name.
  EXPECT_EQ(pack.display_name, "only-pack");
  EXPECT_EQ(pack.path, (root / "instances/only-pack").string());
  EXPECT_EQ(pack.loader, "fabric");
  EXPECT_EQ(pack.game_version, "1.20.1");
  // Unset rather than zero: a caller has to tell "not counted" from "no mods".
  EXPECT_EQ(pack.approx_size_bytes, std::nullopt);
  EXPECT_EQ(pack.mods_count, std::nullopt);
  EXPECT_TRUE(pack.last_modified.has_value());
  EXPECT_EQ((*listed)[4].icon_path, std::nullopt);  // a key with "/" names no icon
  EXPECT_EQ((*listed)[5].icon_path, (root / "instances/zero/icon.png").string());
  // An empty icon file keeps its path but gives no data URI, so the presence of one does not imply
  // the other.
  EXPECT_EQ((*listed)[5].icon_data_uri, std::nullopt);

  // Fixes the order of the leading keys and that the launcher type is written by name, not as a
  // number.
  EXPECT_TRUE(::json::write_compact(pack).starts_with(
      R"({"id":"only-pack","launcher_type":"prism_launcher","path":")"));
}

// Another launcher's files are that program's: one past its bound is left unread, a value in
// one is cleaned before it is shown, and neither spoils the listing of the other instances.
TEST(MultiMcScan, FilesPastTheirBoundsAndOddValuesSpoilNoOtherInstance) {
  const std::uint64_t bound = infra::body_bounds::MAX_LAUNCHER_CONFIG_BYTES;
  fakes::TempDir t;
  const fs::path root = t / "prism";
  const fs::path instances = root / "instances";
  lay_out(root, {{"prismlauncher.cfg", "InstanceDir=instances\n"},
                 {"icons/steve.png", "PNG"},
                 {"instances/good/instance.cfg", "[General]\nname=Good\niconKey=steve\n"},
                 {"instances/good/mmc-pack.json",
                  R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"},
                                     {"uid": "net.fabricmc.fabric-loader", "version": "0.15"}]})"},
                 {"instances/long/instance.cfg", "name=" + std::string(300, 'n') + "\n"},
                 {"instances/nul-key/instance.cfg", "name=Keyed\niconKey=steve.png\0\n"s},
                 {"instances/odd-version/mmc-pack.json",
                  R"({"components": [{"uid": "net.minecraft", "version": "1.20.1\u0000"}]})"}});
  // A name followed by NUL bytes: within the bound, and 64 MiB of them (no disk is used).
  fakes::write_file(instances / "nul-name/instance.cfg",
                    "name=Nul" + std::string(bound / 2, '\0') + "\n");
  fakes::sparse_file(instances / "huge-cfg/instance.cfg", 64 * fakes::MiB, "name=Huge");
  std::string pack = R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"}]})";
  // Trailing blanks leave the JSON valid, so only its size can cost this instance its version.
  pack.resize(bound + 1, ' ');
  fakes::write_file(instances / "huge-pack/mmc-pack.json", pack);
  fakes::write_file(instances / "huge-pack/instance.cfg", "name=Pack\n");

  // Started once the files exist, so building them is not counted; reading the 64 MiB config whole
  // would break the limit below.
  const fakes::PeakMemory peak;
  auto listed = list_importable_instances(prism_launcher, root.string());
  EXPECT_LT(peak.growth(), 16 * fakes::MiB);
  ASSERT_TRUE(listed) << listed.error();
  // The names behind this order are "Good", "huge-cfg", "Keyed", "nnn…", "Nul", "odd-version" and
  // "Pack"; "nnn…" precedes "Nul" because n sorts before u.
  EXPECT_EQ(ids(*listed), (std::vector<std::string>{"good", "huge-cfg", "nul-key", "long",
                                                    "nul-name", "odd-version", "huge-pack"}));
  const auto& good = (*listed)[0];
  EXPECT_EQ(good.display_name, "Good");
  EXPECT_EQ(good.loader, "fabric");
  EXPECT_EQ(good.game_version, "1.20.1");
  EXPECT_EQ(good.icon_path, (root / "icons/steve.png").string());
  EXPECT_EQ((*listed)[1].display_name, "huge-cfg");  // its name was never read
  EXPECT_EQ((*listed)[2].display_name, "Keyed");
  // A NUL ends a path for the system: "steve.png\0" would have shown steve.png as its icon.
  EXPECT_EQ((*listed)[2].icon_path, std::nullopt);
  // The name of 300 letters is cut to 256.
  EXPECT_EQ((*listed)[3].display_name, std::string(256, 'n'));
  // The file is within its bound, so it is read, and the NULs after "Nul" are dropped from the
  // name.
  EXPECT_EQ((*listed)[4].display_name, "Nul");
  // A version holding a NUL is dropped whole, not trimmed to "1.20.1" as a name would be.
  EXPECT_EQ((*listed)[5].game_version, std::nullopt);
  EXPECT_EQ((*listed)[6].display_name, "Pack");
  EXPECT_EQ((*listed)[6].game_version, std::nullopt);  // mmc-pack.json past its bound
}

// Files an editor saved with a byte-order mark: the instance keeps its name and versions.
TEST(MultiMcScan, AByteOrderMarkBeforeAnInstancesFilesIsSkipped) {
  fakes::TempDir t;
  const fs::path root = t / "prism";
  // The mark stands apart from the raw string because escapes are not processed inside one.
  // "Bommed" differs from "Edited pack", so falling back on the folder's name would be noticed.
  lay_out(root,
          {{"prismlauncher.cfg", "InstanceDir=instances\n"},
           {"instances/Bommed/instance.cfg", "\xEF\xBB\xBF[General]\nname=Edited pack\n"},
           {"instances/Bommed/mmc-pack.json",
            "\xEF\xBB\xBF"s + R"({"components": [{"uid": "net.minecraft", "version": "1.20.1"},
                                     {"uid": "net.fabricmc.fabric-loader", "version": "0.15"}]})"}});
  auto listed = list_importable_instances(prism_launcher, root.string());
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].display_name, "Edited pack");
  EXPECT_EQ((*listed)[0].game_version, "1.20.1");
  EXPECT_EQ((*listed)[0].loader, "fabric");
}

TEST(GenericScan, RecognisesContentOrMetadataAndCountsMods) {
  fakes::TempDir t;
  const fs::path cf = t / "curseforge/minecraft";
  // "mods-only" is recognised by its content and the others by a metadata file, while
  // "empty-folder" has neither and is left out.
  lay_out(cf, {{"Instances/mods-only/mods/a.jar", "12345"},
               {"Instances/mods-only/mods/sub/b.jar.disabled", "123"},
               {"Instances/mods-only/.minecraft/mods/c.jar", "1"},
               {"Instances/mods-only/minecraft/icon.png", "P"},
               {"Instances/cf-pack/minecraftinstance.json",
                R"({"name": "alpha", "gameVersion": "1.20.1",
                    "baseModLoader": {"name": "forge-47.2.0"}})"},
               {"Instances/mmc/mmc-pack.json", "{}"},
               {"Instances/empty-folder/", ""},
               {"Instances/Émile/config.json", R"({"name": "Émile"})"},
               {"Instances/eve/config.json", R"({"name": "eve"})"}});

  auto listed = list_importable_instances(auto_detect, (cf / "Instances").string());
  ASSERT_TRUE(listed) << listed.error();
  // Lower-case forms: "alpha", "émile", "eve", "mmc", "mods-only" (é sorts after e as bytes).
  EXPECT_EQ(ids(*listed),
            (std::vector<std::string>{"cf-pack", "eve", "mmc", "mods-only", "Émile"}));
  const auto& cf_pack = (*listed)[0];
  EXPECT_EQ(cf_pack.launcher_type, curse_forge);
  // The loader is the part of "forge-47.2.0" before the version.
  EXPECT_EQ(cf_pack.loader, "forge");
  const auto& mods_only = (*listed)[3];
  // 5 + 3 + 1 bytes: a.jar, the disabled jar in a subfolder and the jar under .minecraft/mods. The
  // one-byte icon lies outside the mods folders and is not counted.
  EXPECT_EQ(mods_only.approx_size_bytes, 9u);
  EXPECT_EQ(mods_only.mods_count, 3u);
  EXPECT_EQ(mods_only.icon_path, (cf / "Instances/mods-only/minecraft/icon.png").string());
  EXPECT_EQ(mods_only.loader, std::nullopt);  // no metadata file at all

  // The same layout under the MultiMC scanner lists only the folder with mmc-pack.json.
  auto mmc = scan_multimc_like_instances(multi_m_c, cf, cf / "Instances");
  ASSERT_TRUE(mmc);
  EXPECT_EQ(ids(*mmc), std::vector<std::string>{"mmc"});
}

// "Same" and "SAME" are equal once lower-cased, so the sort must be stable. Comparing with case
// would put c and d ahead of a and b.
TEST(GenericScan, EqualNamesKeepListingOrder) {
  fakes::TempDir t;
  for (const char* name : {"a", "b", "c", "d"})
    fakes::write_file(t / "instances" / name / "config.json",
                      std::string(R"({"name": ")") + (name[0] < 'c' ? "Same" : "SAME") + "\"}");
  // The order is read from the file system, since a directory listing promises none.
  std::vector<std::string> listing;
  for (const auto& e : fs::directory_iterator(t / "instances"))
    listing.push_back(e.path().filename().string());
  auto listed = scan_generic_instances(g_d_launcher, t / "instances");
  ASSERT_TRUE(listed);
  EXPECT_EQ(ids(*listed), listing);
}

TEST(GenericScan, ErrorsAndEmptyFolders) {
  fakes::TempDir t;
  lay_out(t.path(), {{"atl/instances/plain.txt", "x"}, {"atl/ATLauncher.conf", ""}});
  auto only_files = list_importable_instances(a_t_launcher, (t / "atl").string());
  ASSERT_TRUE(only_files) << only_files.error();
  // An instances folder holding only files is a success with an empty list; a folder that does not
  // exist is an error.
  EXPECT_TRUE(only_files->empty());
  auto missing = scan_generic_instances(curse_forge, t / "nowhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Папка instances не найдена");
  // Detection from a file inside instances does not reach the ATLauncher.conf two levels up.
  EXPECT_EQ(
      list_importable_instances(auto_detect, (t / "atl/instances/plain.txt").string()).error(),
      "Не удалось определить тип лаунчера по указанному пути.");
}

TEST(ModsWalk, FolderLinksAreNotFollowed) {
  fakes::TempDir t;
  fakes::write_file(t / "i/mods/a.jar", "1234");
  fakes::write_file(t / "elsewhere/big.jar", std::string(1000, 'x'));
  // Points back at an ancestor: a walk that followed it would come round to the same mods folder
  // again.
  fs::create_directory_symlink(t / "i", t / "i/mods/loop");
  fs::create_directory_symlink(t / "elsewhere", t / "i/mods/linked");
  fs::create_symlink(t / "elsewhere/big.jar", t / "i/mods/file-link.jar");
  const ModsSize size = dir_size_and_mods_count(t / "i");
  // Only a.jar counts. Following "linked", or counting the linked file, would add 1000 bytes each.
  EXPECT_EQ(size.total_bytes, 4u);
  EXPECT_EQ(size.files, 1u);
}

// The type comes from the extension in any case, not from the content: "abc" is no image. No
// extension counts as png, and an unknown one gives application/octet-stream.
TEST(IconDataUri, MimeTypesAndFailures) {
  fakes::TempDir t;
  for (const auto& [name, mime] :
       std::vector<std::pair<std::string, std::string>>{{"i.PNG", "image/png"},
                                                        {"i", "image/png"},
                                                        {"i.JPG", "image/jpeg"},
                                                        {"i.webp", "image/webp"},
                                                        {"i.gif", "image/gif"},
                                                        {"i.bmp", "application/octet-stream"}}) {
    fakes::write_file(t / name, "abc");
    EXPECT_EQ(image_path_to_data_uri(t / name), "data:" + mime + ";base64,YWJj") << name;
  }
  auto unreadable = image_path_to_data_uri(t / "missing.png");
  ASSERT_FALSE(unreadable);
  // Only the start is compared, because the reason after the colon may differ between systems.
  EXPECT_TRUE(unreadable.error().starts_with("Не удалось прочитать иконку " +
                                             (t / "missing.png").string() + ": "))
      << unreadable.error();
  // Another launcher's icon goes to the page inline: one past the icon bound is not read.
  fakes::sparse_file(t / "huge.png", infra::body_bounds::MAX_ICON_FILE_BYTES + 1, "\x89PNG");
  EXPECT_EQ(image_path_to_data_uri(t / "huge.png").error(),
            "Не удалось прочитать иконку " + (t / "huge.png").string() + ": Файл " +
                (t / "huge.png").string() + " больше 8 МиБ");
}

}  // namespace
