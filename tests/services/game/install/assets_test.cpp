#include "services/game/install/assets.hpp"

#include "infra/fill.hpp"
#include "install_fixture.hpp"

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
        serve("/QUARNEL_MOJANG_RESOURCES_URL/" + hash.substr(0, 2) + "/" + hash, bytes);
        missing.emplace_back(hash, bytes);
      }
    }
    for (const auto& [name, object] : extra.items()) objects[name] = object;
    index_text = json{{"objects", objects}}.dump();
    serve("/index.json", index_text);
    return {.id = "9", .url = server.url("/index.json")};
  }

  std::expected<void, std::string> run(const AssetIndexRef& index) {
    // A total makes every figure the shared count, which starts at 7.
    return install::download_assets(client, index, root, app, "1.21", 1000000, 7);
  }

  const infra::http::Client client = infra::http::http_client();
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
  ASSERT_TRUE(run({.id = "9", .url = server.url("/index.json")}).has_value());
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(AssetDownload, AnObjectPathThatLeavesItsFolderEndsTheDownload) {
  auto done = run(serve_index({{"evil", {{"hash", "../../../outside"}, {"size", 1}}}}));
  ASSERT_FALSE(done.has_value());
  EXPECT_NE(done.error().find("../../../outside"), std::string::npos) << done.error();
  EXPECT_FALSE(fs::exists(root / "outside"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "outside"));
}

TEST_F(AssetDownload, ACancelSeenByTheObjectLoopStartsNoDownload) {
  const auto ref = serve_index();
  // The stored index is used as it is, so the cancel is first seen by the object loop.
  fs::create_directories(root / "assets/indexes");
  fakes::write_file(root / "assets/indexes/9.json", index_text);
  services::game::runtime::CANCEL_DOWNLOAD.store(true);
  auto done = run(ref);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "Загрузка отменена пользователем");
  for (const auto& request : server.requests())
    EXPECT_FALSE(request.path.starts_with("/QUARNEL_MOJANG_RESOURCES_URL/")) << request.path;
}

}  // namespace
