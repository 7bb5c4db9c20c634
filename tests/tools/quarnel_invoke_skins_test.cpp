// Skins, capes and avatar heads through the real quarnel-invoke tool against the loopback skin
// services: the head and its cache file, the cache with the services gone, a day-old head
// refreshed or kept, the skins list after an expired token, and the upload's multipart body.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "fakes/skins_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "infra/png.hpp"
#include "invoke_tool.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::Reply;

// Lower case without dashes, the form used in the cache file's name. The head test asks with the
// dashed upper-case form of the same id, so the tool has to normalize it.
constexpr const char* INVOKE_SKINS_UUID = "0123abcd456789abcdef0123456789ab";
constexpr const char* SKINS_DEAD_BASE = "http://127.0.0.1:1";

// Both the redirecting and the cleaning up walk this one list, so a variable added here is also
// unset after the test.
const char* const skin_service_variables[] = {"QUARNEL_MC_SESSION_URL", "QUARNEL_SKIN_RENDER_URL"};

// Returns the picture's bytes. A wrong prefix is only recorded as a failure and the test goes on;
// text that is not valid base64 gives an empty string.
std::string png_of_data_url(const nlohmann::json& value) {
  const std::string text = value.get<std::string>();
  const std::string prefix = "data:image/png;base64,";
  EXPECT_TRUE(text.starts_with(prefix)) << text;
  return infra::base64::decode(text.substr(prefix.size())).value_or("");
}

// The fake is held by pointer so that a test can destroy it to play an outage and later start a
// fresh one. The home is declared first, so it exists before the fake and outlives it.
class QuarnelInvokeSkins : public ::testing::Test {
 protected:
  fs::path head_file() const {
    return home.launcher_dir() / "cache/avatars/mc" / (std::string(INVOKE_SKINS_UUID) + ".png");
  }
  // Only the file's modification time moves, which is how a test makes a head old without waiting.
  // The file must already exist, or the call throws.
  void age_head(std::chrono::hours hours) {
    fs::last_write_time(head_file(), fs::file_time_type::clock::now() - hours);
  }
  // The services gone: the variables keep pointing at a loopback port nobody listens on.
  void stop_services() {
    // The fake goes first and the dead address is set after it, so nothing done while the fake is
    // destroyed can overwrite these values.
    fake.reset();
    for (const char* name : skin_service_variables) setenv(name, SKINS_DEAD_BASE, 1);
  }
  void TearDown() override {
    for (const char* name : skin_service_variables) unsetenv(name);
  }
  fakes::IsolatedHome home;
  std::unique_ptr<fakes::SkinsFake> fake = std::make_unique<fakes::SkinsFake>();
};

TEST_F(QuarnelInvokeSkins, HeadIsCachedServedOfflineRefreshedAndKeptWhenStale) {
  fake->serve_player(INVOKE_SKINS_UUID, fakes::skin_png(64, 64, {7, 8, 9, 255}, {0, 0, 0, 0}));
  const nlohmann::json args = {{"uuid", "0123ABCD-4567-89AB-CDEF-0123456789AB"}};
  auto first = invoke_tool::invoke("get_mc_avatar", args);
  ASSERT_TRUE(first.ok) << first.output << first.errors;
  const std::string head = png_of_data_url(first.value);
  // The first byte of the RGBA pixels is the red of the top-left pixel, and 7 is the red of the
  // first colour given to the fake's skin.
  auto image = infra::png::decode_rgba(head).value();
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 64);
  EXPECT_EQ(image.pixels[0], 7);
  // The cache holds exactly the bytes that were returned.
  EXPECT_EQ(fakes::read_file(head_file()), head);

  // The head was written a moment ago, so it must be answered from the cache although no service
  // can be reached.
  stop_services();
  auto offline = invoke_tool::invoke("get_mc_avatar", args);
  ASSERT_TRUE(offline.ok) << offline.errors;
  EXPECT_EQ(offline.value, first.value);

  // A new fake serves another colour and the cached head is moved 25 hours back, just past a day.
  // Red 1 instead of 7 then shows that the head was fetched again.
  fake = std::make_unique<fakes::SkinsFake>();
  fake->serve_player(INVOKE_SKINS_UUID, fakes::skin_png(64, 64, {1, 1, 1, 255}, {0, 0, 0, 0}));
  age_head(std::chrono::hours(25));
  auto refreshed = invoke_tool::invoke("get_mc_avatar", args);
  ASSERT_TRUE(refreshed.ok) << refreshed.errors;
  EXPECT_EQ(infra::png::decode_rgba(png_of_data_url(refreshed.value)).value().pixels[0], 1);
  EXPECT_EQ(fakes::read_file(head_file()), png_of_data_url(refreshed.value));

  // The refresh wrote the file anew, so it has to be aged again. Now the head is too old and can't
  // be replaced, and the old picture is still better than an error.
  stop_services();
  age_head(std::chrono::hours(25));
  auto stale = invoke_tool::invoke("get_mc_avatar", args);
  ASSERT_TRUE(stale.ok) << stale.errors;
  EXPECT_EQ(stale.value, refreshed.value);
  // The log line quotes the id as the caller wrote it, with dashes and in upper case, not the
  // normalized form.
  EXPECT_NE(
      stale.errors.find("[avatar] using stale cache for '" + args["uuid"].get<std::string>() + "'"),
      std::string::npos)
      << stale.errors;
}

// Adds a signed-in account whose stored token the services no longer accept.
class QuarnelInvokeAccountSkins : public QuarnelInvokeSkins {
 protected:
  // The base fixture's members already exist here, so the account is saved in the isolated home
  // where the tool will look for it. The stored token is "old", the profile address accepts only
  // "new", and the login hands out "new", so a command has to go through one refusal and one
  // renewal to succeed.
  void SetUp() override {
    models::launcher_account::Profile p;
    p.mc_uuid = INVOKE_SKINS_UUID;
    p.mc_username = "Steve";
    p.ms_access_token = "ms-token";
    p.mc_access_token = "old";
    ASSERT_TRUE(services::game::accounts::save_full_profile(p));
    fake->serve_minecraft_login("new");
    fake->server.on("GET", "/minecraft/profile", [](const fakes::RecordedRequest& r) {
      if (r.header("Authorization") != "Bearer new") return Reply::status_only(401);
      return Reply::ok(std::string(R"({"id":")") + INVOKE_SKINS_UUID +
                       R"(","name":"Steve","skins":[{"id":"s1","url":"u1","state":"ACTIVE"}]})");
    });
  }
};

TEST_F(QuarnelInvokeAccountSkins, ListAfterExpiryRenewsOnceAndStoresTheToken) {
  auto listed = invoke_tool::invoke("list_mc_skins", nlohmann::json::object());
  ASSERT_TRUE(listed.ok) << listed.output << listed.errors;
  // The fake's reply has no alias and no variant; "Skin" and "CLASSIC" are the values the tool
  // fills in.
  EXPECT_EQ(listed.output,
            R"([{"id":"s1","alias":"Skin","url":"u1","variant":"CLASSIC","state":"ACTIVE"}])"
            "\n");
  EXPECT_EQ(fake->server.count("POST", "/authentication/login_with_xbox"), 1u);
  // Read by this process from the home it shares with the tool, so the renewed token was saved and
  // not just used.
  EXPECT_EQ(services::game::accounts::get_profile().value().mc_access_token, "new");
  // The tokens never reach the account files in the clear.
  for (const char* file : {"accounts.json", "profile.json"})
    EXPECT_EQ(fakes::read_file(home.launcher_dir() / file).find("\"new\""), std::string::npos);
}

TEST_F(QuarnelInvokeAccountSkins, UploadSendsTheVariantThenTheFile) {
  fake->server.on("POST", "/minecraft/profile/skins", [](const fakes::RecordedRequest& r) {
    return r.header("Authorization") == "Bearer new" ? Reply::ok("{}") : Reply::status_only(401);
  });
  // These bytes are no PNG, yet they are expected back unchanged, so the answer is what the
  // service sent and not a redrawn picture.
  fake->serve_player(INVOKE_SKINS_UUID, "new-skin");
  // Puts a head in the cache beforehand, so that its absence at the end shows a deletion.
  fakes::write_file(head_file(), "old head");
  const std::string png = fakes::skin_png(64, 64, {}, {});
  fakes::write_file(home / "skin file.png", png);
  // The variant has spaces and capitals on purpose: the form must carry it as "slim".
  auto uploaded = invoke_tool::invoke(
      "upload_mc_skin", {{"filePath", (home / "skin file.png").string()}, {"variant", " SLIM "}});
  ASSERT_TRUE(uploaded.ok) << uploaded.output << uploaded.errors;
  EXPECT_EQ(png_of_data_url(uploaded.value), "new-skin");
  std::vector<fakes::RecordedRequest> posts;
  for (auto& r : fake->server.requests())
    if (r.method == "POST" && r.path == "/minecraft/profile/skins") posts.push_back(r);
  ASSERT_EQ(posts.size(), 2u);  // the stored token is refused once
  EXPECT_EQ(posts[1].header("Authorization"), "Bearer new");
  EXPECT_TRUE(posts[1].header("Content-Type").starts_with("multipart/form-data; boundary="));
  // Both attempts are checked, the refused one and the repeated one, because the retry has to send
  // the complete body again. The file part is named skin.png whatever the local file is called.
  for (const auto& post : posts) {
    ASSERT_EQ(post.parts.size(), 2u);
    EXPECT_EQ(post.parts[0].name, "variant");
    EXPECT_EQ(post.parts[0].file_name, "");
    EXPECT_EQ(post.parts[0].content, "slim");
    EXPECT_EQ(post.parts[1].name, "file");
    EXPECT_EQ(post.parts[1].file_name, "skin.png");
    EXPECT_EQ(post.parts[1].content_type, "image/png");
    EXPECT_EQ(post.parts[1].content, png);
  }
  // The account's cached head was dropped for the new skin.
  EXPECT_FALSE(fs::exists(head_file()));
}

}  // namespace
