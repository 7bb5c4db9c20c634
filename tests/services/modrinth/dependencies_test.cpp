// The required-dependency walk against the loopback Modrinth, and the installed-file index.
#include "services/modrinth/dependencies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "fakes/modrinth_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/temp_dir.hpp"
#include "services/modrinth/installed.hpp"

namespace {

using fakes::ModrinthFake;
using Json = nlohmann::json;
namespace deps = services::modrinth::dependencies;

// Order is kept, because the expectations compare the sequence of targets and not just their set.
std::vector<std::string> versions_of(
    const std::vector<services::modrinth::types::ModrinthDownloadTarget>& targets) {
  std::vector<std::string> ids;
  for (const auto& t : targets) ids.push_back(t.version_id);
  return ids;
}

// A version comes after what it requires: R leads to A, A to C, so C and A come first, then B,
// whose C is already placed, and R last.
TEST(ModrinthDependencies, PostOrderWithProjectLookupsAndOneTargetPerVersion) {
  ModrinthFake fake;
  fake.publish("C", "pc", "c.jar", "c");
  fake.publish("A", "pa", "a.jar", "a", {ModrinthFake::requires_version("C")});
  // B is named by its project only; the project query picks the first version listed.
  fake.add_project_versions("pb", Json::array({{{"id", "B"}, {"project_id", "pb"}},
                                               {{"id", "B-old"}, {"project_id", "pb"}}}));
  // X is not published, so following it would fail the whole walk. The capital "Required" is
  // therefore not taken as a required dependency, and the optional Y is left alone too.
  fake.publish("B", "pb", "b.jar", "b",
               {ModrinthFake::requires_version("C"),
                {{"version_id", "X"}, {"dependency_type", "Required"}},
                {{"version_id", "Y"}, {"dependency_type", "optional"}}});
  // A is listed twice, and the second mention has to add neither a target nor a failure.
  fake.publish("R", "pr", "r.jar", "r",
               {ModrinthFake::requires_version("A"), ModrinthFake::requires_project("pb"),
                ModrinthFake::requires_version("A")});

  const auto http = infra::http::http_client();
  // The padding has to be trimmed before use: the version id becomes part of a request path, and
  // the game version and loader part of the query checked below.
  auto targets = deps::collect_modrinth_required_downloads(http, "  R ", " 1.20.1 ", " fabric ");
  ASSERT_TRUE(targets) << targets.error();
  EXPECT_EQ(versions_of(*targets), (std::vector<std::string>{"C", "A", "B", "R"}));
  EXPECT_EQ((*targets)[0].sha1, fakes::sha1_hex("c"));
  // C is needed by both A and B, yet it is asked for once, so a visited version is remembered
  // across branches.
  EXPECT_EQ(fake.server.count("GET", "/v2/version/C"), 1u);
  // The requests are held in a local so that the iterator found in them stays valid for the checks
  // that follow.
  const auto project = fake.server.requests();
  const auto query = std::ranges::find_if(
      project, [](const auto& r) { return r.path == "/v2/project/pb/version"; });
  ASSERT_NE(query, project.end());
  // Percent-decoded, the two filters are the JSON arrays ["1.20.1"] and ["fabric"].
  EXPECT_EQ(query->query, "game_versions=%5B%221.20.1%22%5D&loaders=%5B%22fabric%22%5D");
  EXPECT_TRUE(fake.file_requests().empty()) << "resolving downloads nothing";
}

// The walk goes A, B, back to A where the cycle stops, then D. D is placed first, B second, and A
// last, where its address is found taken already.
TEST(ModrinthDependencies, CyclesDuplicateAddressesAndHashCleanup) {
  ModrinthFake fake;
  auto a = fake.publish("A", "pa", "a.jar", "a", {ModrinthFake::requires_version("B")});
  auto b = fake.publish("B", "pb", "b.jar", "b",
                        {ModrinthFake::requires_version("A"), ModrinthFake::requires_version("D")});
  // The published answer is edited and added again under the same id, so the fake has to serve
  // this copy with the blank hash.
  b["files"][0]["hashes"]["sha1"] = "   ";
  fake.add_version(b);
  // D's only file (not primary) has A's address: D, reached first, takes it and A adds nothing.
  fake.add_version({{"id", "D"},
                    {"project_id", "pd"},
                    {"files",
                     {{{"id", "f"},
                       {"url", a["files"][0]["url"]},
                       {"filename", "d.jar"},
                       {"hashes", {{"sha1", "  ABCDEF  "}}}}}}});

  const auto http = infra::http::http_client();
  auto targets = deps::collect_modrinth_required_downloads(http, "A", "1.20.1", "");
  ASSERT_TRUE(targets) << targets.error();
  EXPECT_EQ(versions_of(*targets), (std::vector<std::string>{"D", "B"}));
  EXPECT_EQ((*targets)[0].sha1, "abcdef");
  // A blank hash is read as none, and the next check shows the key left out of the written JSON
  // altogether.
  EXPECT_FALSE((*targets)[1].sha1);
  EXPECT_FALSE(Json::parse(::json::write_compact((*targets)[1])).contains("sha1"));
  // Three versions cost three requests; the way back from B to A costs none.
  EXPECT_EQ(fake.api_requests().size(), 3u);
}

// Each failure has its own message, naming the version or project where there is one. A blank
// argument is refused first, and a problem found inside a dependency fails the whole call with no
// partial list.
TEST(ModrinthDependencies, Failures) {
  ModrinthFake fake;
  fake.add_version({{"id", "nofiles"}, {"project_id", "p"}});
  fake.add_version({{"id", "nourl"},
                    {"project_id", "p"},
                    {"files", {{{"id", "f"}, {"url", ""}, {"filename", "x.jar"}}}}});
  // This dependency is required but names neither a version nor a project, so there is nothing to
  // ask for.
  fake.add_version({{"id", "orphan"},
                    {"project_id", "p"},
                    {"dependencies", {{{"dependency_type", "required"}}}}});
  fake.add_version({{"id", "lonely"},
                    {"project_id", "p"},
                    {"dependencies", {ModrinthFake::requires_project("none")}}});
  // The project is known but its list is empty, so the error is that no version was found and not
  // an HTTP 404.
  fake.add_project_versions("none", Json::array());

  const auto http = infra::http::http_client();
  // The two "lonely" rows differ by loader: forge is named in the message, while vanilla is not,
  // and that text then ends in a space that has to match exactly.
  struct Case {
    const char* version;
    const char* game;
    const char* loader;
    std::string message;
  } cases[] = {
      {"  ", "1.20.1", "", "version_id не может быть пустым"},
      {"x", " ", "", "game_version не может быть пустым"},
      {"nofiles", "1.20.1", "", "У версии Modrinth nofiles нет прикреплённых файлов"},
      {"nourl", "1.20.1", "", "У версии Modrinth nourl нет URL файла для скачивания"},
      {"orphan", "1.20.1", "", "Зависимость Modrinth без version_id и project_id"},
      {"lonely", "1.20.1", "vanilla", "Не найдена версия проекта none для Minecraft 1.20.1 "},
      {"lonely", "1.20.1", "forge",
       "Не найдена версия проекта none для Minecraft 1.20.1 и загрузчика forge"},
      {"missing", "1.20.1", "", "получение версии Modrinth missing: Modrinth HTTP 404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    auto result = deps::collect_modrinth_required_downloads(http, c.version, c.game, c.loader);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
  }
  // "x" is the row with a blank game version: the arguments are checked before anything is sent.
  EXPECT_EQ(fake.server.count("GET", "/v2/version/x"), 0u);
}

// A version's answer is read into its records as its text is read, and kept once: one of
// 200,000 file entries (35 MiB, within the bound of a document) costs a small multiple of its
// size, not the ten and more that a document built whole first took.
TEST(ModrinthDependencies, AVersionOfManyFilesIsReadWithinABoundedMultipleOfItsSize) {
  ModrinthFake fake;
  constexpr int FILES = 200'000;
  std::string text = R"({"id":"many","project_id":"p","dependencies":[],"files":[)";
  for (int i = 0; i < FILES; ++i) {
    // Starting at 1,000,000 keeps the number at seven digits, 1000000 to 1199999, so names,
    // addresses and hashes keep one length through the list.
    const std::string n = std::to_string(1'000'000 + i);
    if (i > 0) text += ',';
    text += R"({"id":"F)" + n + R"(","url":")" + fake.server.url("/files/file-" + n + ".jar") +
            R"(","filename":"file-)" + n + R"(.jar","primary":)" + (i == 0 ? "true" : "false") +
            R"(,"size":)" + n + R"(,"hashes":{"sha1":"000000000000000000000000000000000)" + n +
            R"("}})";
  }
  text += "]}";
  // Guards the measurement: with a shorter text the memory limit below would prove little.
  ASSERT_GT(text.size(), 35 * fakes::MiB);
  fake.server.on_get("/v2/version/many", {fakes::Reply::ok(std::move(text))});

  // Created after the text is built and handed to the fake, so building it is not counted as the
  // walk's cost.
  const fakes::PeakMemory peak;
  auto targets =
      deps::collect_modrinth_required_downloads(infra::http::http_client(), "many", "1.20.1", "");
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_TRUE(targets) << targets.error();
  // One version gives one target, however many files it lists: the primary one, here the first.
  ASSERT_EQ(targets->size(), 1u);
  EXPECT_EQ((*targets)[0].filename, "file-1000000.jar");
  // About seven times the 35 MiB of text, which leaves room for the records but not for a full
  // document tree beside them.
  EXPECT_LT(peak.growth(), 256 * fakes::MiB);
}

// Names are matched exactly, while hashes are compared without regard to letter case. A target is
// skipped when its name is present and its hash, if it has one, agrees.
TEST(ModrinthInstalled, IndexByDisplayNameAndSkipMatchingTargets) {
  fakes::TempDir dir;
  namespace installed = services::modrinth::installed;
  // A missing folder is an empty index and not an error, as for an instance that has no mods yet.
  EXPECT_TRUE(installed::index_content_dir_sha1(dir / "missing").value().empty());
  fakes::write_file(dir / "x.jar.disabled", "x");
  fakes::write_file(dir / "y.jar", "old y");
  fakes::write_file(dir / "z.jar", "z");
  // A file in a subfolder stays out of the index, which is why its size is 3 and the target
  // "w.jar" is not skipped.
  fakes::write_file(dir / "sub/w.jar", "w");
  const auto index = installed::index_content_dir_sha1(dir.path()).value();
  EXPECT_EQ(index.size(), 3u);
  EXPECT_EQ(index.at("x.jar"), fakes::sha1_hex("x"));

  std::vector<services::modrinth::types::ModrinthDownloadTarget> targets(5);
  targets[0].filename = "x.jar";
  std::string upper = fakes::sha1_hex("x");
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  targets[0].sha1 = upper;
  targets[1].filename = "y.jar";
  // The name is present but the content differs, so the file still has to be downloaded.
  targets[1].sha1 = fakes::sha1_hex("new y");
  targets[2].filename = "z.jar";  // no SHA-1: present is enough
  targets[3].filename = "w.jar";
  targets[4].filename = "X.jar";
  // The flags are set in place and the list keeps its length and order, so the checks below can go
  // by position.
  installed::mark_skipped_already_installed(targets, index);
  EXPECT_TRUE(targets[0].skipped);
  EXPECT_FALSE(targets[1].skipped);
  EXPECT_TRUE(targets[2].skipped);
  EXPECT_FALSE(targets[3].skipped);
  EXPECT_FALSE(targets[4].skipped);
}

}  // namespace
