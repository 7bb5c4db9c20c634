// The CurseForge fingerprint, the loader and offer rules, and the fingerprint scan of a folder
// against the loopback API server.
#include "services/modrinth/curseforge_updates.hpp"

#include <gtest/gtest.h>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "services/modrinth/curseforge_fingerprint.hpp"

namespace {

namespace up = services::modrinth::updates;
using Json = nlohmann::json;

// Spaces, tabs, CR and LF are dropped before hashing, so "a b\tc\r\n" gives the number of "abc",
// and a text of blanks alone gives the number of the empty one. The result is a signed 32-bit
// number, so a hash with its top bit set is expected as a negative one, as for "abcd".
TEST(CurseforgeFingerprint, MurmurHashOverTheContentWithoutBlanks) {
  const std::pair<std::string, std::int32_t> cases[] = {
      {"abc", 1621425345},     {"a b\tc\r\n", 1621425345}, {"", 1540447798},
      {" \t\r\n", 1540447798}, {"abcd", -918586858},       {"Quarnel mod jar bytes!", -73488887}};
  for (const auto& [bytes, want] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(up::curseforge_fingerprint(bytes), want);
  }
}

// A file is fingerprinted as it is read, in blocks: the same number as of its bytes held whole,
// whichever block a blank or a group of four bytes falls in.
TEST(CurseforgeFingerprint, AFileReadInBlocksHasTheFingerprintOfItsBytes) {
  fakes::TempDir dir;
  // The sizes below sit just under, at and just past multiples of this block, since a slip in
  // carrying state from one block to the next shows at those edges.
  constexpr std::size_t kBlock = 256 * 1024;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{5}, kBlock - 1, kBlock, kBlock + 3, 3 * kBlock + 7}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // Every seventh byte is a blank, and i % 4 picks which: i = 3 gives "\n", i = 10 gives "\r".
    // Dropping them shifts the groups of four against the block edges. The second condition forces
    // a blank at 262142, two bytes before the first block ends. The other bytes run through i * 31
    // cut to a char.
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = (i % 7 == 3 || i + 2 == kBlock) ? " \t\r\n"[i % 4] : static_cast<char>(i * 31);
    fakes::write_file(dir / "mod.jar", bytes);
    EXPECT_EQ(up::curseforge_fingerprint_of_file(dir / "mod.jar").value(),
              up::curseforge_fingerprint(bytes));
  }
  // The error is the system's own text for a missing file, without the path, so a caller that
  // wants the name shown must add it.
  EXPECT_EQ(up::curseforge_fingerprint_of_file(dir / "absent.jar").error(),
            "No such file or directory");
}

// A loader tag that matches, trimmed and in any letter case, accepts the file at once, and a
// fabric tag also serves quilt. A tag of another loader does not refuse by itself: the file name
// is asked next, so {"Forge"} with "mod.jar" still fits fabric, while "sodium-forge.jar" does not.
// "mod-neoforge.jar" fits neoforge although "forge" is part of its name. For vanilla or a blank
// loader even a file naming another loader fits.
TEST(CurseforgeUpdates, LoaderTagsThenFileNameDecide) {
  struct Case {
    std::vector<std::string> tags;
    const char* file;
    const char* loader;
    bool fits;
  };
  const Case cases[] = {
      {{"1.20.1", " FABRIC "}, "x.jar", "quilt", true},
      {{"1.20.1"}, "sodium.jar", "fabric", true},
      {{"1.20.1"}, "sodium-forge.jar", "fabric", false},
      {{"1.20.1"}, "mod-Forge.jar", "neoforge", false},
      {{"1.20.1"}, "mod-neoforge.jar", "neoforge", true},
      {{"1.20.1"}, "mod-fabric.jar", "forge", false},
      {{"Forge"}, "mod-fabric.jar", "forge", true},
      {{"Forge"}, "mod.jar", "fabric", true},
      {{"fabric"}, "mod-forge.jar", "vanilla", true},
      {{}, "mod-forge.jar", " ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.loader);
    EXPECT_EQ(up::cf_file_supports_loader(c.tags, c.file, c.loader), c.fits);
  }
}

// The defaults describe a file that can be downloaded and whose name mentions no loader, so a case
// is decided by just the arguments it passes.
up::CfFingerprintFile cf_file(std::uint32_t id, std::vector<std::string> versions,
                              std::optional<std::string> url = "http://x/f.jar",
                              std::string file_name = "f.jar") {
  return {.id = id,
          .mod_id = 7,
          .display_name = "",
          .file_name = std::move(file_name),
          .download_url = url,
          .hashes = {},
          .game_versions = std::move(versions)};
}

// File 10 is the installed one, 11 has a blank address, 12 is for 1.19.2, and 13 is Forge by tag
// and by name. That leaves 14, whose padded " 1.20.1 " has to be trimmed to match.
TEST(CurseforgeUpdates, OffersTheFirstOtherDownloadableFittingFile) {
  up::CfFingerprintExactMatch match{
      .id = 1,
      .file = cf_file(10, {"1.20.1", "Fabric"}),
      .latest_files = {cf_file(10, {"1.20.1", "Fabric"}), cf_file(11, {"1.20.1"}, "  "),
                       cf_file(12, {"1.19.2", "Fabric"}),
                       cf_file(13, {"1.20.1", "Forge"}, "http://x/f.jar", "f-forge.jar"),
                       cf_file(14, {" 1.20.1 ", "fabric"})}};
  EXPECT_EQ(up::pick_cf_latest_for_target(match, "1.20.1", "fabric")->id, 14u);
  EXPECT_EQ(up::pick_cf_latest_for_target(match, "", "forge")->id, 12u)
      << "no game version: only the loader decides, and a name naming no loader fits";
  // What remains is the installed file and the one with a blank address, so there is nothing to
  // offer.
  match.latest_files.resize(2);
  EXPECT_FALSE(up::pick_cf_latest_for_target(match, "1.20.1", "fabric"));

  // The entry is chosen by algorithm number 1, not by its text, and the first such entry decides.
  // Its value is trimmed and lowercased.
  EXPECT_EQ(up::cf_sha1_hex_from_hashes({{"md5", 2}, {" ABCdef ", 1}, {"later", 1}}), "abcdef");
  // A blank first entry gives no hash at all; the search does not go on to "later".
  EXPECT_EQ(up::cf_sha1_hex_from_hashes({{"  ", 1}, {"later", 1}}), std::nullopt);
  EXPECT_EQ(up::cf_sha1_hex_from_hashes({{"x", 2}}), std::nullopt);
}

// The fingerprint written into the answer is independent of the one the fake is asked for, so a
// test can return a match that no local fingerprint equals and force pairing by name.
Json cf_match_json(std::int32_t fingerprint, std::uint32_t file_id, const std::string& file_name,
                   Json versions, Json latest = Json::array()) {
  return {{"id", fingerprint},
          {"file",
           {{"id", file_id},
            {"modId", 500},
            {"displayName", " Installed "},
            {"fileName", file_name},
            {"gameVersions", std::move(versions)}}},
          {"latestFiles", std::move(latest)}};
}

// a.jar is paired by fingerprint and gets an offer, and Old.jar is paired by name and ends up
// incompatible. gone.jar can be paired by neither and appears in no list.
TEST(CurseforgeUpdates, ScanPairsMatchesWithLocalFilesOnce) {
  fakes::TempDir dir;
  fakes::LauncherApiFake api;
  fakes::write_file(dir / "a.jar", "aaa");
  fakes::write_file(dir / "Old.jar.disabled", "old");
  fakes::write_file(dir / "gone.jar", "gone");
  // The offered file has another mod id than the installed one, 501 against 500, and a blank
  // display name, so the expectations below show which record each field comes from.
  const Json latest = Json::array({{{"id", 21},
                                    {"modId", 501},
                                    {"displayName", ""},
                                    {"fileName", "a-2.jar"},
                                    {"downloadUrl", "http://x/a-2.jar"},
                                    {"hashes", {{{"value", "FFEE"}, {"algo", 1}}}},
                                    {"gameVersions", {"1.20.1", "Fabric"}}}});
  api.curseforge_match(
      up::curseforge_fingerprint("aaa"),
      cf_match_json(up::curseforge_fingerprint("aaa"), 20, "a.jar", {"1.20.1"}, latest));
  // Matched by name only (another fingerprint), in another letter case; listed twice.
  api.curseforge_match(up::curseforge_fingerprint("old"),
                       cf_match_json(999, 30, " OLD.JAR ", {"1.19.2", "Fabric"}));
  api.curseforge_match(up::curseforge_fingerprint("gone"), cf_match_json(998, 40, " ", {"1.19"}));

  // The map is keyed by the name without ".disabled", the same name the scan reports.
  const up::EnabledMap enabled = {{"a.jar", true}, {"Old.jar", false}};
  auto scan = up::check_curseforge_content(dir.path(), " 1.20.1 ", "fabric", enabled);
  ASSERT_TRUE(scan) << scan.error();
  ASSERT_EQ(scan->updates.size(), 1u);
  const auto& offer = scan->updates[0];
  EXPECT_EQ(offer.filename, "a.jar");
  EXPECT_EQ(offer.project_id, "501");
  EXPECT_EQ(offer.title, "Installed") << "the offered file's blank name falls back";
  EXPECT_EQ(offer.current_version_id, "20");
  EXPECT_EQ(offer.current_version_number, "Installed");
  // A version number falls back to the file's own id when its display name is blank, while the
  // title above falls back to the installed file's name.
  EXPECT_EQ(offer.latest_version_number, "21");
  EXPECT_EQ(offer.latest_sha1, "ffee");
  // Old.jar is listed once although matched by name: its versions hold 1.19.2 but not 1.20.1, and
  // its match brings no newer files.
  ASSERT_EQ(scan->incompatible.size(), 1u);
  EXPECT_EQ(scan->incompatible[0].filename, "Old.jar");
  EXPECT_FALSE(scan->incompatible[0].enabled);
  EXPECT_EQ(scan->incompatible[0].project_id, "500");
  EXPECT_EQ(api.server.requests().back().header("Accept"), "application/json");
  // Three files travel as three fingerprints in a single body.
  EXPECT_EQ(Json::parse(api.bodies(fakes::LauncherApiFake::CF_FINGERPRINTS_PATH).back())
                .at("fingerprints")
                .size(),
            3u);
}

// A content file is hashed for its fingerprint without being held: a mod of hundreds of MiB
// costs a block of it.
TEST(CurseforgeUpdates, ScanHoldsNoContentFileWhole) {
  fakes::TempDir dir;
  fakes::LauncherApiFake api;
  fakes::sparse_file(dir / "huge.jar", 128 * fakes::MiB, "PK");
  // Measuring starts after the file is made, so the growth is that of the scan. The limit of 16
  // MiB is an eighth of the file's size.
  const fakes::PeakMemory peak;
  auto scan = up::check_curseforge_content(dir.path(), "1.20.1", "fabric", {});
  EXPECT_LT(peak.growth(), 16 * fakes::MiB);
  ASSERT_TRUE(scan) << scan.error();
  // One fingerprint sent proves that the big file was hashed and not passed over, which would also
  // have kept memory low.
  EXPECT_EQ(Json::parse(api.bodies(fakes::LauncherApiFake::CF_FINGERPRINTS_PATH).back())
                .at("fingerprints")
                .size(),
            1u);
}

// The steps build on each other: the folder has to be empty for the first scan, and the second
// reply set for the path has to take the place of the 500.
TEST(CurseforgeUpdates, ScanFailuresCarryTheStatusAndBody) {
  fakes::TempDir dir;
  fakes::LauncherApiFake api;
  EXPECT_TRUE(up::check_curseforge_content(dir.path(), "1.20.1", "fabric", {})->updates.empty());
  EXPECT_TRUE(api.server.requests().empty()) << "nothing to fingerprint, nothing sent";
  fakes::write_file(dir / "a.jar", "aaa");
  api.server.on("POST", fakes::LauncherApiFake::CF_FINGERPRINTS_PATH,
                {fakes::Reply::status_only(500, "down for a while")});
  EXPECT_EQ(up::check_curseforge_content(dir.path(), "1.20.1", "fabric", {}).error(),
            "проверка обновлений CurseForge: HTTP 500 Internal Server Error: down for a while");
  // An answer of gigabytes is broken off at the bound of a document.
  api.server.on("POST", fakes::LauncherApiFake::CF_FINGERPRINTS_PATH,
                {fakes::Reply::generated(2 * fakes::GiB, fakes::Reply::Length::unknown, "{")});
  // The generated reply declares no length, so the bound can be applied just by counting bytes as
  // they arrive.
  const fakes::PeakMemory peak;
  EXPECT_EQ(up::check_curseforge_content(dir.path(), "1.20.1", "fabric", {}).error(),
            "проверка обновлений CurseForge: сеть: Ответ CurseForge API больше 64 МиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
}

}  // namespace
