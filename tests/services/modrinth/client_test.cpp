// The Modrinth records, the request rule and the folder names of content types.
#include "services/modrinth/client.hpp"

#include <gtest/gtest.h>

#include "fakes/modrinth_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "infra/http.hpp"
#include "services/modrinth/download/modrinth_file.hpp"
#include "services/modrinth/types.hpp"
#include "services/modrinth/updates.hpp"

namespace {

namespace client = services::modrinth::client;
using services::modrinth::types::ModrinthVersion;

// Only id and project_id are needed for a version. Absent strings and lists read as empty, and
// keys the record does not know, such as `extra` and `z`, are passed over.
TEST(ModrinthRecords, DefaultsAbsentKeysAndRefusesMissingOrRepeatedOnes) {
  auto bare = ::json::read<ModrinthVersion>(R"({"id":"v","project_id":"p","extra":{"x":1}})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->name, "");
  EXPECT_TRUE(bare->dependencies.empty());
  EXPECT_TRUE(bare->files.empty());

  auto full = ::json::read<ModrinthVersion>(
      R"({"id":"v","project_id":"p","files":[{"id":"f","url":"u","filename":"n","z":0}],)"
      R"("dependencies":[{"dependency_type":"required","version_id":null}]})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_FALSE(full->files[0].primary);
  // An optional field is empty both when its key is absent, as here, and when it is null, as
  // version_id is below.
  EXPECT_FALSE(full->files[0].hashes.sha1);
  EXPECT_FALSE(full->dependencies[0].version_id);
  EXPECT_FALSE(full->dependencies[0].project_id);

  // One rule is broken in each: no id, a file without url, id given twice, null for a string that
  // is not optional, and a dependency without dependency_type.
  for (const char* refused : {
           R"({"project_id":"p"})",
           R"({"id":"v","project_id":"p","files":[{"id":"f","filename":"n"}]})",
           R"({"id":"v","id":"w","project_id":"p"})",
           R"({"id":"v","project_id":"p","name":null})",
           R"({"id":"v","project_id":"p","dependencies":[{"version_id":"x"}]})",
       }) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(::json::read<ModrinthVersion>(refused));
  }
}

TEST(ModrinthClient, ProjectVersionsUrlEncodesArraysAndFiltersRealLoaders) {
  fakes::ModrinthFake fake;
  const std::string base = fake.server.base_url() + "/v2";
  // The filters are JSON arrays that are then percent-encoded: `["1.20.1"]` becomes
  // `%5B%221.20.1%22%5D`. The space in `My Loader` must become `%20`.
  EXPECT_EQ(
      client::project_versions_url("P", "1.20.1", "fabric"),
      base + "/project/P/version?game_versions=%5B%221.20.1%22%5D&loaders=%5B%22fabric%22%5D");
  EXPECT_EQ(
      client::project_versions_url("P", "1.20.1", "My Loader"),
      base + "/project/P/version?game_versions=%5B%221.20.1%22%5D&loaders=%5B%22My%20Loader%22%5D");
  // These names mean no loader filter, compared without case and outer blanks. The loaders
  // parameter is then left out whole, not sent as an empty array.
  for (const char* plain : {"vanilla", "ANY", " any\t", ""}) {
    SCOPED_TRACE(plain);
    EXPECT_FALSE(client::should_filter_by_loader(plain));
    EXPECT_EQ(client::project_versions_url("P", "1.20.1", plain),
              base + "/project/P/version?game_versions=%5B%221.20.1%22%5D");
  }
  // An unknown name such as `something` still filters.
  for (const char* loader : {"forge", "neoforge", "quilt", "something"})
    EXPECT_TRUE(client::should_filter_by_loader(loader)) << loader;
}

TEST(ModrinthClient, SendsTheModrinthAgentAndReportsStatusAndJsonFailures) {
  fakes::ModrinthFake fake;
  fake.server.on_get("/v2/version/gone", {fakes::Reply::status_only(404)});
  // A good status with a number where the id string belongs, so the failure comes from the reader
  // and not from HTTP.
  fake.server.on_get("/v2/version/bad", {fakes::Reply::ok("{\"id\":1}")});
  const auto http = infra::http::http_client();
  auto gone = client::modrinth_get_json<ModrinthVersion>(
      http, client::modrinth_api_base() + "/version/gone", "получение версии Modrinth gone");
  EXPECT_EQ(gone.error(), "получение версии Modrinth gone: Modrinth HTTP 404 Not Found");
  auto bad = client::modrinth_get_json<ModrinthVersion>(
      http, client::modrinth_api_base() + "/version/bad", "L");
  EXPECT_TRUE(bad.error().starts_with("L: ошибка разбора JSON: ")) << bad.error();
  for (const auto& request : fake.api_requests())
    EXPECT_EQ(request.header("user-agent"), "Quarnel/2.0.0 (support@quarnel.app)");

  // A broken connection has no status to report, so it gets a prefix of its own after the caller's
  // label.
  fake.server.on_get("/v2/version/x", {fakes::Reply::dropped()});
  auto dropped = client::modrinth_get_json<ModrinthVersion>(
      http, client::modrinth_api_base() + "/version/x", "L");
  EXPECT_TRUE(dropped.error().starts_with("L: сеть: ")) << dropped.error();
}

TEST(ModrinthFolders, CategoriesMapExactly) {
  using services::modrinth::download::modrinth_content_subdir;
  using services::modrinth::updates::modrinth_category_from_profile_category;
  using services::modrinth::updates::modrinth_download_category;
  // Three vocabularies meet in this test and are not interchangeable. The folder lookup takes both
  // `mod` and `mods`, the download category turns `shaderpacks` into `shader` but refuses `shader`
  // itself, and the profile category check gives back `resourcepacks` unchanged and refuses `mod`.
  // None of them ignores case or trims: `Mods` and ` mods` fail where tried.
  EXPECT_EQ(modrinth_content_subdir("mod").value(), "mods");
  EXPECT_EQ(modrinth_content_subdir("mods").value(), "mods");
  EXPECT_EQ(modrinth_content_subdir("shaderpack").value(), "shaderpacks");
  EXPECT_EQ(modrinth_content_subdir("datapack").error(),
            "Неизвестный тип контента Modrinth: datapack. Ожидается mod, resourcepack или shader.");
  for (const char* refused : {"Mods", " mods"}) EXPECT_FALSE(modrinth_content_subdir(refused));

  EXPECT_EQ(modrinth_download_category("shaderpacks").value(), "shader");
  EXPECT_EQ(modrinth_download_category("shader").error(),
            "Неизвестная категория: shader. Ожидается mods, resourcepacks или shaderpacks.");
  EXPECT_EQ(modrinth_category_from_profile_category("resourcepacks").value(), "resourcepacks");
  for (const char* refused : {"mod", "Mods", " mods"})
    EXPECT_FALSE(modrinth_category_from_profile_category(refused)) << refused;
}

// An answer of the API is held whole, so it has the bound of a document: a body of gigabytes is
// broken off as it arrives, not gathered.
TEST(ModrinthClient, AnAnswerPastItsBoundIsRefusedAsItArrives) {
  fakes::ModrinthFake fake;
  // The length is not announced, so the client cannot refuse from a header and has to count what
  // arrives. The body would run to 2 GiB, 32 times the 64 MiB bound.
  fake.server.on_get("/v2/search",
                     {fakes::Reply::generated(2 * fakes::GiB, fakes::Reply::Length::unknown, "{")});
  // Made before the request so that the growth covers the whole transfer.
  const fakes::PeakMemory peak;
  auto answer = client::modrinth_send(infra::http::http_client(),
                                      {.url = client::modrinth_api_base() + "/search"}, "Поиск");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Поиск: Ответ Modrinth больше 64 МиБ");
  // The error text alone would also fit a client that gathered everything first; the memory check
  // rules that out.
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
}

}  // namespace
