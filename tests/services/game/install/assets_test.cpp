#include "services/game/install/assets.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "fakes/command_job.hpp"
#include "fakes/sparse_file.hpp"
#include "infra/body_bounds.hpp"
#include "infra/fill.hpp"
#include "install_fixture.hpp"
#include "services/game/install/named_assets.hpp"

namespace {

using namespace install_test;
using infra::fill;
namespace install = services::game::install;
using nlohmann::json;
using services::game::version_types::AssetIndexRef;

constexpr int OBJECT_COUNT = 60;

class AssetDownload : public InstallFixture {
 protected:
  // Serves an index of OBJECT_COUNT objects; every third one is already in the game root, the
  // others only on the server. Extra entries are added to the index as given.
  AssetIndexRef serve_index(const json& extra = json::object()) {
    json objects = json::object();
    for (int i = 0; i < OBJECT_COUNT; ++i) {
      const std::string bytes = fill("object {} {}", i, std::string(i % 50, 'x'));
      const std::string hash = sha1_of(bytes);
      objects[fill("minecraft/{}.ogg", i)] = {{"hash", hash}, {"size", bytes.size()}};
      const fs::path file = root / "assets/objects" / hash.substr(0, 2) / hash;
      if (i % 3 == 0) {
        fs::create_directories(file.parent_path());
        fakes::write_file(file, bytes);
        present_bytes += bytes.size();
      } else {
        serve("/QUARNEL_MOJANG_RESOURCES_URL/" + hash.substr(0, 2) + "/" + hash, bytes,
              object_delay);
        missing.emplace_back(hash, bytes);
      }
    }
    for (const auto& [name, object] : extra.items()) objects[name] = object;
    json index = {{"objects", objects}};
    for (const auto& [key, value] : flags.items()) index[key] = value;
    index_text = index.dump();
    serve("/index.json", index_text);
    return {.id = "9", .url = server.url("/index.json"), .sha1 = {}, .totalSize = {}};
  }

  std::expected<void, std::string> run(const AssetIndexRef& index) {
    // A total makes every figure the shared count, which starts at 7.
    return install::download_assets(client, index, root, app, "1.21", 1000000, 7);
  }

  const infra::http::Client client = infra::http::http_client();
  json flags = json::object();                   // "virtual", "map_to_resources"
  std::chrono::milliseconds object_delay = 0ms;  // with hold_for_peak: answers wait for the peak
  std::string index_text;
  std::uint64_t present_bytes = 0;
  std::vector<std::pair<std::string, std::string>> missing;
};

TEST_F(AssetDownload, FetchesEveryMissingObjectOnceAndNoPresentOne) {
  auto done = run(serve_index());
  ASSERT_TRUE(done.has_value()) << done.error();

  std::size_t object_requests = 0;
  for (const auto& request : server.requests())
    if (request.path.starts_with("/QUARNEL_MOJANG_RESOURCES_URL/")) ++object_requests;
  EXPECT_EQ(object_requests, missing.size());
  for (const auto& [hash, bytes] : missing)
    EXPECT_EQ(fakes::read_file(root / "assets/objects" / hash.substr(0, 2) / hash), bytes) << hash;
  EXPECT_LE(server.peak_in_flight(), 12u);

  // The shared figure never goes backwards and ends past what was already counted and present.
  std::uint64_t previous = 0;
  for (const auto& event : app.events_named("download-progress")) {
    const auto downloaded = json::parse(event.payload).at("downloaded").get<std::uint64_t>();
    EXPECT_GE(downloaded, previous);
    previous = downloaded;
  }
  EXPECT_GT(previous, 7 + present_bytes);

  // A second run finds the index and every object present and makes no request.
  const std::size_t before = server.requests().size();
  ASSERT_TRUE(
      run({.id = "9", .url = server.url("/index.json"), .sha1 = {}, .totalSize = {}}).has_value());
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(AssetDownload, TheLargestMissingObjectsAreRequestedFirst) {
  // No answer leaves before twelve requests are open, so the first twelve requests are the first
  // twelve objects handed to the workers.
  hold_for_peak = 12;
  object_delay = 1ms;
  auto done = run(serve_index());
  ASSERT_TRUE(done.has_value()) << done.error();

  auto by_size = missing;
  std::sort(by_size.begin(), by_size.end(),
            [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  ASSERT_GT(by_size[11].second.size(), by_size[12].second.size());
  std::set<std::string> largest, first;
  for (std::size_t i = 0; i < 12; ++i) largest.insert(by_size[i].first);
  for (const auto& request : server.requests())
    if (request.path.starts_with("/QUARNEL_MOJANG_RESOURCES_URL/") && first.size() < 12)
      first.insert(request.path.substr(request.path.rfind('/') + 1));
  EXPECT_EQ(first, largest);
}

TEST_F(AssetDownload, AnObjectFolderIsSweptOfKilledAttemptsOnlyWhenItWasThere) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const AssetIndexRef index = serve_index();
  // The folder of one missing object holds leftovers of other objects: a killed attempt's,
  // one of a live process and a file that only looks alike.
  const fs::path folder = root / "assets/objects" / missing.front().first.substr(0, 2);
  fs::create_directories(folder);
  const std::string killed = "0000.part-" + std::to_string(dead) + "-1765800000000000000";
  const std::string live = "1111.part-" + std::to_string(::getppid()) + "-1";
  for (const std::string& name : {killed, live, std::string("2222.part-notes")})
    fakes::write_file(folder / name, "partial");

  auto done = run(index);
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_FALSE(fs::exists(folder / killed));
  EXPECT_TRUE(fs::exists(folder / live));
  EXPECT_TRUE(fs::exists(folder / "2222.part-notes"));
  for (const auto& [hash, bytes] : missing)
    EXPECT_EQ(fakes::read_file(root / "assets/objects" / hash.substr(0, 2) / hash), bytes) << hash;
}

TEST_F(AssetDownload, AnObjectFolderThatIsAFileFailsItsDownload) {
  const AssetIndexRef index = serve_index();
  // A missing object whose folder no present object shares.
  fs::path folder;
  for (const auto& object : missing)
    if (folder = root / "assets/objects" / object.first.substr(0, 2); !fs::exists(folder)) break;
  ASSERT_FALSE(fs::exists(folder));
  fs::create_directories(folder.parent_path());
  fakes::write_file(folder, "not a folder");
  auto done = run(index);
  ASSERT_FALSE(done.has_value());
  EXPECT_TRUE(done.error().starts_with("Не удалось создать папку: ")) << done.error();
}

TEST_F(AssetDownload, AnObjectPathThatLeavesItsFolderEndsTheDownload) {
  auto done = run(serve_index({{"evil", {{"hash", "../../../outside"}, {"size", 1}}}}));
  ASSERT_FALSE(done.has_value());
  EXPECT_NE(done.error().find("../../../outside"), std::string::npos) << done.error();
  EXPECT_FALSE(fs::exists(root / "outside"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "outside"));
}

TEST_F(AssetDownload, ADamagedOrForeignStoredIndexIsFetchedAgain) {
  AssetIndexRef ref = serve_index();
  const fs::path stored = root / "assets/indexes/9.json";
  const std::string foreign = R"({"objects": {}})";
  struct Case {
    const char* what;
    std::string text;
    bool with_sha1;
  };
  for (const Case& c : {Case{"truncated", index_text.substr(0, index_text.size() / 2), false},
                        Case{"garbage", std::string("\0\xff\xfe garbage", 11), false},
                        Case{"other contents", foreign, true}}) {
    SCOPED_TRACE(c.what);
    ref.sha1 = c.with_sha1 ? std::optional(sha1_of(index_text)) : std::nullopt;
    fs::create_directories(stored.parent_path());
    fakes::write_file(stored, c.text);
    const std::size_t fetched = server.count("GET", "/index.json");
    auto done = run(ref);
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_EQ(server.count("GET", "/index.json"), fetched + 1);
    EXPECT_EQ(fakes::read_file(stored), index_text);
  }
  // One larger than an index's bound is not read, and is fetched again like a damaged one.
  fakes::sparse_file(stored, infra::body_bounds::MAX_ASSET_INDEX_FILE_BYTES + 1, "{");
  const std::size_t before = server.count("GET", "/index.json");
  auto refetched = run(ref);
  ASSERT_TRUE(refetched.has_value()) << refetched.error();
  EXPECT_EQ(server.count("GET", "/index.json"), before + 1);
  EXPECT_EQ(fakes::read_file(stored), index_text);
  // A stored index that parses and matches costs no request.
  const std::size_t fetched = server.count("GET", "/index.json");
  ASSERT_TRUE(run(ref).has_value());
  EXPECT_EQ(server.count("GET", "/index.json"), fetched);
}

TEST_F(AssetDownload, ABadFetchedIndexIsNeverStored) {
  AssetIndexRef ref = serve_index();
  const fs::path stored = root / "assets/indexes/9.json";
  // With a SHA-1: a wrong answer is retried like a file's, then the good one is kept.
  ref.sha1 = sha1_of(index_text);
  server.on_get("/index.json",
                {fakes::Reply::ok(R"({"objects": {}})"), fakes::Reply::ok(index_text)});
  ASSERT_TRUE(run(ref).has_value());
  EXPECT_EQ(server.count("GET", "/index.json"), 2u);
  EXPECT_EQ(fakes::read_file(stored), index_text);

  // Without one: an answer that does not parse fails the install and is not written.
  fs::remove(stored);
  ref.sha1.reset();
  server.on_get("/index.json", {fakes::Reply::ok(index_text.substr(0, 40))});
  auto done = run(ref);
  ASSERT_FALSE(done.has_value());
  EXPECT_TRUE(done.error().starts_with("Ошибка разбора индекса ассетов: ")) << done.error();
  EXPECT_FALSE(fs::exists(stored));
  server.on_get("/index.json", {fakes::Reply::ok(index_text)});
  ASSERT_TRUE(run(ref).has_value()) << "the next install heals";
}

TEST_F(AssetDownload, AHashThatIsNotASha1IsRefusedWithoutARequest) {
  for (const char* hash : {"abcd", "zz5dfaf283d4712ce6a1425b63b1717296f51801"}) {
    SCOPED_TRACE(hash);
    const std::size_t before = server.requests().size();
    auto done = run(serve_index({{"minecraft/odd.ogg", {{"hash", hash}, {"size", 4}}}}));
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), std::string("Некорректный хеш ассета minecraft/odd.ogg: ") + hash);
    for (std::size_t i = before; i < server.requests().size(); ++i)
      EXPECT_EQ(server.requests()[i].path.find(hash), std::string::npos);
    fs::remove_all(root / "assets");
  }
}

TEST_F(AssetDownload, ACancelSeenByTheObjectLoopStartsNoDownload) {
  const auto ref = serve_index();
  // The stored index is used as it is, so the cancel is first seen by the object loop.
  fs::create_directories(root / "assets/indexes");
  fakes::write_file(root / "assets/indexes/9.json", index_text);
  const fakes::CommandJob job;
  services::game::runtime::cancel_running_jobs();
  auto done = run(ref);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "Загрузка отменена пользователем");
  for (const auto& request : server.requests())
    EXPECT_FALSE(request.path.starts_with("/QUARNEL_MOJANG_RESOURCES_URL/")) << request.path;
}

// Versions up to 1.6 read their assets by name: a virtual index lays out checked copies.
TEST_F(AssetDownload, AVirtualIndexLaysOutCopiesByNameAndRepairsABrokenOne) {
  flags = {{"virtual", true}};
  ASSERT_TRUE(run(serve_index()).has_value());
  const fs::path laid = root / "assets/virtual/9/minecraft";
  for (int i = 0; i < OBJECT_COUNT; ++i)
    ASSERT_EQ(fakes::read_file(laid / fill("{}.ogg", i)),
              fill("object {} {}", i, std::string(i % 50, 'x')))
        << i;

  // A copy changed on disk (same size) is copied again; the objects are not fetched again.
  fakes::write_file(laid / "1.ogg", "object 9 x");
  const std::size_t before = server.requests().size();
  ASSERT_TRUE(
      run({.id = "9", .url = server.url("/index.json"), .sha1 = {}, .totalSize = {}}).has_value());
  EXPECT_EQ(fakes::read_file(laid / "1.ogg"), "object 1 x");
  EXPECT_EQ(server.requests().size(), before);

  // A name that leads outside the folder is refused.
  auto escaping = install::lay_out_named_assets(
      {.objects = {{"../../escape.ogg", {missing[0].first, missing[0].second.size()}}},
       .is_virtual = true},
      root / "assets/objects", laid);
  EXPECT_FALSE(escaping.has_value());
  EXPECT_FALSE(fs::exists(root / "assets/escape.ogg"));
}

TEST_F(AssetDownload, AnIndexReadByHashLaysOutNothing) {
  ASSERT_TRUE(run(serve_index()).has_value());
  EXPECT_FALSE(fs::exists(root / "assets/virtual"));
  services::game::version_types::AssetIndexJson by_hash, mapped;
  mapped.map_to_resources = true;
  EXPECT_EQ(install::named_assets_dir(by_hash, "9", "/a", "/g"), std::nullopt);
  EXPECT_EQ(install::named_assets_dir(mapped, "pre-1.6", "/a", "/g"), fs::path("/g/resources"));
}

}  // namespace
