// Lookups by file hash: the request bodies, the answer map and the two wordings of failures.
#include "services/modrinth/version_files.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/modrinth_fake.hpp"

namespace {

namespace vf = services::modrinth::version_files;

TEST(ModrinthVersionFiles, SendsTheFullOrShortFormAndKeepsOnlyKnownHashes) {
  fakes::ModrinthFake fake;
  const auto version = fake.publish("v1", "P", "a.jar", "a-bytes");
  // The same hash is registered for both lookups: once as a known file for identification, once as
  // having an update.
  fake.know_file("aaa", version);
  fake.offer_update("aaa", version);
  const auto http = infra::http::http_client();

  auto full = vf::post_version_files_map(
      http, "version_files/update", "проверка",
      {.hashes = {"aaa", "bbb"}, .loaders = std::vector<std::string>{"fabric"},
       .game_versions = std::vector<std::string>{"1.20.1"}});
  ASSERT_TRUE(full) << full.error();
  // Two hashes were asked for, but the server knows only "aaa". An unknown hash is simply absent
  // from the map and is not an error.
  ASSERT_EQ(full->size(), 1u);
  EXPECT_EQ(full->at("aaa").id, "v1");

  // Lists that are set but empty are still sent, as [], unlike lists that are left out, whose keys
  // vanish from the body.
  auto empty_lists = vf::post_version_files_map(
      http, "version_files", "идентификация",
      {.hashes = {"zzz"}, .loaders = std::vector<std::string>{},
       .game_versions = std::vector<std::string>{}});
  ASSERT_TRUE(empty_lists) << empty_lists.error();
  EXPECT_TRUE(empty_lists->empty());

  auto short_form = vf::identify_files_by_sha1(http, {"aaa"});
  ASSERT_TRUE(short_form) << short_form.error();
  EXPECT_EQ(short_form->at("aaa").project_id, "P");

  const auto requests = fake.api_requests();
  // One request for each call, in call order; the indexes below depend on it.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/v2/version_files/update");
  // Bodies are compared as text, so the order of the keys is checked as well.
  EXPECT_EQ(requests[0].body,
            R"({"hashes":["aaa","bbb"],"algorithm":"sha1","loaders":["fabric"],)"
            R"("game_versions":["1.20.1"]})");
  EXPECT_EQ(requests[1].body,
            R"({"hashes":["zzz"],"algorithm":"sha1","loaders":[],"game_versions":[]})");
  EXPECT_EQ(requests[2].path, "/v2/version_files");
  EXPECT_EQ(requests[2].body, R"({"hashes":["aaa"],"algorithm":"sha1"})");
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("user-agent"), "Quarnel/2.0.0 (support@quarnel.app)");
  }
}

// No hashes means a successful empty map, returned without contacting the server.
TEST(ModrinthVersionFiles, AnEmptyIdentificationSendsNothing) {
  fakes::ModrinthFake fake;
  auto answer = vf::identify_files_by_sha1(infra::http::http_client(), {});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->empty());
  EXPECT_TRUE(fake.api_requests().empty());
}

TEST(ModrinthVersionFiles, EachWordingNamesItsFailedStep) {
  // The expected texts are prefixes. The parse and network entries stop at the colon, since the
  // detail after it is not fixed here.
  struct Case {
    fakes::Reply reply;
    std::string labelled;  // post_version_files_map under the label "L"
    std::string short_form;
  };
  // Both bad bodies are valid JSON of the wrong shape: an id that is a number, and an array where
  // a map by hash is expected. They must be reported as parse errors, not taken as empty answers.
  const std::vector<Case> cases = {
      {fakes::Reply::status_only(404), "L: Modrinth HTTP 404 Not Found",
       "Modrinth version_files: HTTP 404 Not Found"},
      {fakes::Reply::ok(R"({"h":{"id":1}})"), "L: ошибка разбора JSON: ",
       "Modrinth version_files: JSON: "},
      {fakes::Reply::ok("[]"), "L: ошибка разбора JSON: ", "Modrinth version_files: JSON: "},
      {fakes::Reply::dropped(), "L: сеть: ", "Modrinth version_files: сеть: "},
  };
  const auto http = infra::http::http_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labelled);
    fakes::ModrinthFake fake;
    // The reply is queued twice because each case posts to this path twice, once for each wording.
    fake.server.on("POST", "/v2/version_files", {c.reply, c.reply});
    auto labelled = vf::post_version_files_map(http, "version_files", "L", {.hashes = {"h"}});
    ASSERT_FALSE(labelled);
    EXPECT_TRUE(labelled.error().starts_with(c.labelled)) << labelled.error();
    auto short_form = vf::identify_files_by_sha1(http, {"h"});
    ASSERT_FALSE(short_form);
    EXPECT_TRUE(short_form.error().starts_with(c.short_form)) << short_form.error();
  }
}

}  // namespace
