/*
 * Tests the survey that looks, ahead of the asset phase, at which objects of an asset index are
 * already on disk. Constructing AssetSurveyAhead starts the work and take hands over the result,
 * or nothing when the index cannot be used. The fixture serves one index and places one of its
 * objects in the game root; the tests vary the stored copy of that index and count requests. The
 * survey itself must not write, so they also check that the index folder stays as it was.
 */
#include "services/game/install/asset_survey.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "install_fixture.hpp"

namespace {

using install_test::sha1_of;
namespace fs = std::filesystem;
namespace install = services::game::install;
using nlohmann::json;
using services::game::version_types::AssetIndexRef;

class AssetSurvey : public ::testing::Test {
 protected:
  // An index of three objects of different sizes, the middle-sized one present, and a name that
  // is no SHA-1 sum, which the survey must not look up; served, and stored unless told not to.
  void SetUp() override {
    // The sizes are 5, 19 and 10 bytes, so neither this order nor its reverse is the order by size
    // that the survey must produce.
    for (const std::string bytes : {"small", "the largest of them", "middle one"}) {
      hashes.push_back(sha1_of(bytes));
      sizes[hashes.back()] = bytes.size();
    }
    json objects = json::object();
    for (const std::string& hash : hashes)
      objects["minecraft/" + hash] = {{"hash", hash}, {"size", sizes.at(hash)}};
    objects["odd"] = {{"hash", "../../escape"}, {"size", 1}};
    index_text = json{{"objects", objects}}.dump();
    server.on_get("/index.json", {fakes::Reply::ok(index_text)});
    // The third hash belongs to the 10-byte object, the only one stored under its hash.
    const std::string& present = hashes[2];
    fs::create_directories(root / "assets/objects" / present.substr(0, 2));
    fakes::write_file(root / "assets/objects" / present.substr(0, 2) / present, "middle one");
    // Something at the escaping name's place, so looking it up would find it.
    fakes::write_file(root / "escape", "x");
  }

  void store(const std::string& text, const std::string& id = "7") {
    fs::create_directories(root / "assets/indexes");
    fakes::write_file(root / "assets/indexes" / (id + ".json"), text);
  }

  AssetIndexRef ref(std::string id = "7", std::optional<std::string> sha1 = std::nullopt) const {
    return {.id = std::move(id),
            .url = server.url("/index.json"),
            .sha1 = std::move(sha1),
            .totalSize = {}};
  }

  // The helper covers the plain use, where the result is taken at once. The test of an early end
  // builds AssetSurveyAhead itself, because it must leave without taking.
  std::optional<install::AssetSurvey> survey(const AssetIndexRef& index) {
    install::AssetSurveyAhead ahead(client, index, root);
    return ahead.take();
  }

  // The survey's objects in its order, each with whether it was found.
  static std::vector<std::pair<std::string, bool>> seen(const install::AssetSurvey& survey) {
    std::vector<std::pair<std::string, bool>> out;
    EXPECT_EQ(survey.present.size(), survey.order.size());
    // The loop stops at the shorter list, so a mismatch reported by the line above does not turn
    // into a read past the end.
    for (std::size_t i = 0; i < survey.order.size() && i < survey.present.size(); ++i)
      out.emplace_back(survey.order[i]->second.hash, survey.present[i]);
    return out;
  }

  std::vector<std::pair<std::string, bool>> expected() const {
    // Largest first: 19, 10 and 5 bytes, then the odd name with its declared size of 1. Only the
    // 10-byte object is found.
    return {{hashes[1], false}, {hashes[2], true}, {hashes[0], false}, {"../../escape", false}};
  }

  fakes::TempDir temp;
  fakes::FakeServer server;
  const infra::http::Client client = infra::http::http_client();
  // Built from temp, so it must stay declared after it: members are initialised in the order of
  // declaration.
  const fs::path root = temp.path() / "game/root";
  std::vector<std::string> hashes;
  std::map<std::string, std::size_t> sizes;
  std::string index_text;
};

TEST_F(AssetSurvey, AStoredIndexIsSurveyedWithoutARequest) {
  store(index_text);
  auto found = survey(ref("7", sha1_of(index_text)));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(seen(*found), expected());
  // No fetched text tells the phase that the stored index was good and there is nothing to write.
  EXPECT_FALSE(found->fetched_text.has_value());
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(AssetSurvey, AnIndexNotStoredOrNotUsableIsFetchedOnceAndLeftToThePhaseToStore) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;
  };
  // The second case parses but does not match the expected SHA-1, and the third is cut off after
  // 20 characters. Both must count as not stored.
  for (const Case& c : {Case{"not stored", std::nullopt}, Case{"another text", R"({"objects":{}})"},
                        Case{"cut short", index_text.substr(0, 20)}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "assets/indexes");
    if (c.stored) store(*c.stored);
    // The server keeps its counts across the cases, so each one is measured against the number
    // before it.
    const std::size_t before = server.count("GET", "/index.json");
    auto found = survey(ref("7", sha1_of(index_text)));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(seen(*found), expected());
    EXPECT_EQ(found->fetched_text, index_text);
    EXPECT_EQ(server.count("GET", "/index.json"), before + 1);
    // Nothing is written ahead of the phase.
    EXPECT_EQ(
        c.stored ? std::optional(fakes::read_file(root / "assets/indexes/7.json")) : std::nullopt,
        c.stored);
  }
}

TEST_F(AssetSurvey, WhatTheSurveyCannotUseIsLeftToThePhaseAfterOneRequestAtMost) {
  // A folder named like the index file blocks the place where the index would be stored.
  fs::create_directories(root / "assets/indexes/sub.json");
  server.on_get("/missing.json", {fakes::Reply::status_only(404)});
  struct Case {
    const char* what;
    AssetIndexRef index;
    std::size_t requests;
  };
  AssetIndexRef gone = ref("8");
  gone.url = server.url("/missing.json");
  // The last two cases are refused before the network is used, hence zero requests; the first two
  // learn of the problem only from the answer.
  for (const Case& c : {Case{"another SHA-1 answered", ref("7", std::string(40, '0')), 1},
                        Case{"an answer that is missing", gone, 1},
                        Case{"a folder where the index goes", ref("sub"), 0},
                        Case{"an id that leaves its folder", ref("../indexes/7"), 0}}) {
    SCOPED_TRACE(c.what);
    const std::size_t before = server.requests().size();
    EXPECT_FALSE(survey(c.index).has_value());
    EXPECT_EQ(server.requests().size(), before + c.requests);
  }
}

TEST_F(AssetSurvey, AnInstallationThatEndsFirstGivesUpTheSurveysRequest) {
  // The index is held back until the survey has been left. Had leaving waited for the answer,
  // the hold would have run to its limit first, with nobody having left.
  std::mutex mutex;
  std::condition_variable changed;
  bool left = false;
  std::optional<bool> answered_after_leaving;
  // This handler runs on a server thread. Waiting on the condition gives up the mutex, so the test
  // can set left meanwhile; if the 20 seconds run out first, false is recorded and the test fails.
  server.on("GET", "/held.json", [&](const fakes::RecordedRequest&) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return left; });
    answered_after_leaving = left;
    changed.notify_all();
    return fakes::Reply::ok(index_text);
  });
  AssetIndexRef held = ref("9");
  held.url = server.url("/held.json");
  {
    install::AssetSurveyAhead ahead(client, held, root);
    // Leaving before the request is open would prove nothing, so the scope ends only once the
    // server holds it.
    ASSERT_TRUE(server.wait_for_in_flight(1, std::chrono::seconds(10)));
  }
  std::unique_lock lock(mutex);
  left = true;
  changed.notify_all();
  // The handler refers to the locals of this function, so the test must not return before the
  // handler has recorded its answer.
  changed.wait(lock, [&] { return answered_after_leaving.has_value(); });
  EXPECT_TRUE(*answered_after_leaving);
  EXPECT_FALSE(fs::exists(root / "assets/indexes/9.json"));
}

}  // namespace
