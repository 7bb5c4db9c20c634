// The version file check on a real game root, with loopback services for descriptions that
// come from a URL.
#include "services/game/integrity.hpp"

#include <nlohmann/json.hpp>

#include "infra/sha1.hpp"
#include "versions/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::write_file;
using services::game::integrity::check_version_files_integrity;
using services::game::version_types::VersionIntegrityCheckResult;
using versions_test::Reply;

// Gives the lowercase-or-not hex text a description's `sha1` field carries; hashing the same bytes
// a test writes to disk makes the two agree, so a mismatch exists only where a test creates one.
std::string content_sha1(const std::string& bytes) {
  infra::sha1::Hasher h;
  h.update(bytes);
  return h.finish_hex();
}

// The helpers build a description and put the files it names on disk in the same step. A test
// therefore starts from a matching installation, breaks chosen parts of it, and then calls
// `check`.
class Integrity : public versions_test::CatalogueFixture {
 protected:
  // A library entry whose jar lies at libraries/<path>, installed with the given content.
  nlohmann::json library(const std::string& path, const std::string& content,
                         std::optional<std::string> sha1 = std::nullopt, bool install = true) {
    // With `install` false the entry names a file this helper leaves alone: one that is absent, is
    // already there, or is made another way by the test.
    if (install) write_file(libraries() / path, content);
    return {{"name", "g:" + path + ":1"},
            {"downloads",
             {{"artifact",
               {{"path", path},
                {"url", "https://l/" + path},
                {"sha1", sha1.value_or(content_sha1(content))}}}}}};
  }

  // Calling this also writes four files: the client jar, two library jars and one native jar. The
  // JSON written by `install` is the fifth file in the counts below. Tests must remove or change
  // files after this call, or it would restore them.
  nlohmann::json vanilla_description() {
    write_file(game_root() / "1.20.1.jar", "client");
    nlohmann::json natives = library("org/lwjgl/lwjgl.jar", "lwjgl");
    // The counts assume a Linux run: `linux` selects the `natives-linux` classifier, whose file is
    // written here. The `natives-windows` file is never written, so checking it by mistake would
    // show up as a missing file.
    natives["natives"] = {{"linux", "natives-linux"}, {"osx", "natives-macos"}};
    write_file(libraries() / "org/lwjgl/lwjgl-natives-linux.jar", "native");
    natives["downloads"]["classifiers"] = {{"natives-linux",
                                            {{"path", "org/lwjgl/lwjgl-natives-linux.jar"},
                                             {"url", "u"},
                                             {"sha1", content_sha1("native")}}},
                                           {"natives-windows",
                                            {{"path", "org/lwjgl/lwjgl-natives-windows.jar"},
                                             {"url", "u"},
                                             {"sha1", content_sha1("x")}}}};
    // Its jar is not on disk, so ignoring the rule would give 6 checked and 1 missing instead of 5
    // and 0.
    nlohmann::json elsewhere = library("only/windows.jar", "w", std::nullopt, false);
    elsewhere["rules"] = {{{"action", "allow"}, {"os", {{"name", "windows"}}}}};
    return {{"mainClass", "net.minecraft.client.main.Main"},
            {"downloads",
             {{"client",
               {{"url", "https://c/client.jar"}, {"sha1", content_sha1("client")}, {"size", 6}}}}},
            {"libraries", {library("com/a/a.jar", "aaa"), natives, elsewhere}}};
  }

  void install(const std::string& id, const nlohmann::json& description) {
    write_file(versions_dir() / id / (id + ".json"), description.dump());
  }

  fs::path libraries() const { return game_root() / "libraries"; }

  std::expected<VersionIntegrityCheckResult, std::string> check(
      const std::string& id, std::optional<std::string> url = std::nullopt) {
    return check_version_files_integrity(fetcher(), id, url);
  }
};

TEST_F(Integrity, ACompleteInstallationIsOk) {
  install("1.20.1", vanilla_description());
  // JSON + client jar + two library jars + one native jar; the Windows-only library is not counted.
  EXPECT_EQ(check("1.20.1"), (VersionIntegrityCheckResult{true, 5, 0, 0}));
  // The text is compared whole, so the field names and their order are both fixed by this line.
  EXPECT_EQ(::json::write_compact(*check("1.20.1")),
            R"({"is_ok":true,"checked_files":5,"missing_files":0,"corrupted_files":0})");
}

TEST_F(Integrity, MissingAndChangedFilesAreCounted) {
  install("1.20.1", vanilla_description());
  fs::remove(game_root() / "1.20.1.jar");
  // The new content has the same length as "aaa", so only the sum can reveal the change. The
  // removed client jar still counts among the 5 checked.
  write_file(libraries() / "com/a/a.jar", "aab");
  EXPECT_EQ(check("1.20.1"), (VersionIntegrityCheckResult{false, 5, 1, 1}));
}

TEST_F(Integrity, PublishedSumsAreNormalisedAndUnusableOnesSkipReading) {
  auto d = vanilla_description();
  // The file is intact and its sum is right apart from upper case and surrounding white space, so
  // it must not count as corrupted.
  d["libraries"].push_back(library(
      "caps.jar", "caps", "  " + [] {
        std::string s = content_sha1("caps");
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
      }() + "\n"));
  // A SHA-1 in hex has 40 digits; with 39 there is nothing to compare against, and the existing
  // file is accepted.
  d["libraries"].push_back(library("short.jar", "anything", std::string(39, 'a')));
  // Not installed here, because a regular file at this path would prevent the folder from being
  // created.
  d["libraries"].push_back(library("folder.jar", "", std::nullopt, false));
  fs::create_directories(libraries() / "folder.jar");  // exists, but cannot be read as a file
  d["libraries"].push_back(library("nosum.jar", "x"));
  d["libraries"].back()["downloads"]["artifact"].erase("sha1");
  install("1.20.1", d);
  // Five files plus four added entries make 9. The folder is the one corrupted entry: its sum is
  // usable, so it has to be read, and that fails.
  EXPECT_EQ(check("1.20.1"), (VersionIntegrityCheckResult{false, 9, 0, 1}));
}

TEST_F(Integrity, ManyFilesAreAllHashed) {
  auto d = vanilla_description();
  for (int i = 0; i < 64; ++i) {
    // Sizes run from 1000 to 3331 bytes and no two are equal, so a result credited to the wrong
    // file would not match its sum.
    const std::string content(1000 + i * 37, static_cast<char>('a' + i % 26));
    d["libraries"].push_back(library("many/" + std::to_string(i) + ".jar", content));
  }
  // The same path named twice counts twice.
  d["libraries"].push_back(library("many/3.jar", "wrong", content_sha1("also wrong"), false));
  install("1.20.1", d);
  write_file(libraries() / "many/10.jar", "damaged");
  fs::remove(libraries() / "many/20.jar");
  // The 65 are the 64 files and the repeated entry. File 20 is missing; file 10 and the second
  // entry for file 3 are corrupted, while the first entry for file 3 still passes.
  EXPECT_EQ(check("1.20.1"), (VersionIntegrityCheckResult{false, 5 + 65, 1, 2}));
}

TEST_F(Integrity, DescriptionErrors) {
  EXPECT_EQ(check("1.20.1").error(),
            "Для проверки файлов не найден локальный version.json и не передан versionUrl.");
  // Valid JSON with a wrong type: the digit is the 15th character, which is the column the message
  // reports.
  write_file(versions_dir() / "bad" / "bad.json", "{\"mainClass\": 1}");
  EXPECT_EQ(check("bad").error(),
            "Ошибка разбора установленного version.json: invalid type: integer "
            "`1`, expected a string at line 1 column 15");
  for (const char* id : {"..", ".", "", "a/b"}) EXPECT_FALSE(check(id)) << id;
  EXPECT_TRUE(check("..").error().starts_with("Некорректный идентификатор")) << check("..").error();

  // A Forge version whose base version was removed.
  install("1.20.1-forge-47.2.0", {{"mainClass", "cpw.mods.Boot"}, {"inheritsFrom", "1.20.1"}});
  // Without a URL a parent absent from disk is an error; when the child comes from a URL, the
  // parent is looked up in the manifest instead.
  EXPECT_EQ(check("1.20.1-forge-47.2.0").error(),
            "Не найден parent version.json для '1.20.1'. Переустановите версию.");
  // A parent name that would leave the versions folder is refused.
  install("evil", {{"mainClass", "m"}, {"inheritsFrom", "../../outside"}});
  EXPECT_TRUE(check("evil").error().starts_with("Некорректный идентификатор"))
      << check("evil").error();
}

TEST_F(Integrity, ADescriptionFromItsUrlCountsTheMissingJson) {
  // Building the reply also installs the four jars, so only the local JSON is absent: it counts as
  // checked and as missing.
  server.on_get("/v/1.20.1.json", {Reply::ok(vanilla_description().dump())});
  EXPECT_EQ(check("1.20.1", server.url("/v/1.20.1.json")),
            (VersionIntegrityCheckResult{false, 5, 1, 0}));
  // A local JSON is not read when a URL is given.
  write_file(versions_dir() / "1.20.1" / "1.20.1.json", "garbage");
  // The JSON's presence alone brings the missing count from 1 to 0, whatever it contains.
  EXPECT_EQ(check("1.20.1", server.url("/v/1.20.1.json")),
            (VersionIntegrityCheckResult{true, 5, 0, 0}));

  server.on_get("/v/broken.json", {Reply::ok("[]")});
  EXPECT_TRUE(check("1.20.1", server.url("/v/broken.json"))
                  .error()
                  .starts_with("Ошибка разбора описания версии: "));
  server.on_get("/v/gone.json", {Reply::status_only(403, "x")});
  EXPECT_EQ(check("1.20.1", server.url("/v/gone.json")).error(),
            "HTTP 403 Forbidden для " + server.url("/v/gone.json") + ": x");
}

TEST_F(Integrity, AParentNotInstalledComesFromTheManifest) {
  auto parent = vanilla_description();
  server.on_get("/v/1.20.1.json", {Reply::ok(parent.dump())});
  serve_manifest({{"1.20.1", "release", "2023-06-12T13:25:51+00:00"}});
  auto child = nlohmann::json{{"mainClass", "cpw.mods.Boot"},
                              {"inheritsFrom", "1.20.1"},
                              {"libraries", {library("net/forge/forge.jar", "forge")}}};
  server.on_get("/child.json", {Reply::ok(child.dump())});
  // The child has no client download: the parent's is checked against the child's jar name.
  write_file(game_root() / "1.20.1-forge-47.2.0.jar", "client");
  write_file(versions_dir() / "1.20.1-forge-47.2.0" / "1.20.1-forge-47.2.0.json", child.dump());
  // The six are the child's JSON, the client jar under the child's name, the parent's three
  // library and native files, and the Forge jar. The parent's JSON is not on disk and is not
  // counted.
  EXPECT_EQ(check("1.20.1-forge-47.2.0", server.url("/child.json")),
            (VersionIntegrityCheckResult{true, 6, 0, 0}));

  serve_manifest({{"1.19.4", "release", "x"}});
  EXPECT_EQ(check("1.20.1-forge-47.2.0", server.url("/child.json")).error(),
            "Версия 1.20.1 не найдена в манифесте Mojang");
  // The manifest must list 1.20.1 again for the check to get as far as this description, which
  // parses as JSON but lacks a required field.
  server.on_get("/v/1.20.1.json", {Reply::ok("{}")});
  serve_manifest({{"1.20.1", "release", "x"}});
  EXPECT_TRUE(check("1.20.1-forge-47.2.0", server.url("/child.json"))
                  .error()
                  .starts_with("Ошибка разбора parent версии: missing field `mainClass`"));
}

TEST_F(Integrity, LibraryPathsOutsideTheLibrariesFolderCountAsCorrupted) {
  write_file(game_root() / "secret.jar", "secret");
  auto d = vanilla_description();
  // The path leads to a file that exists and has the right sum, so the corrupted count can come
  // only from refusing the path itself.
  d["libraries"].push_back(library("../secret.jar", "secret", std::nullopt, false));
  install("1.20.1", d);
  EXPECT_EQ(check("1.20.1"), (VersionIntegrityCheckResult{false, 6, 0, 1}));
}

}  // namespace
