// The account's skins and capes against a loopback Minecraft services profile: the list
// mapping, the one token renewal per command, the cape PUT/DELETE, the library and name
// copies, and the upload's file checks and multipart body.
#include "services/skins/account_skins.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/held_reply.hpp"
#include "fakes/skins_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace {

namespace skins = services::skins;
using fakes::Reply;

// Runs the skin and cape commands against a loopback server, with the account kept in a temporary
// home. Each test starts with the token "old" in the account store. A command reads the stored
// login, sends its request and, on a 401, calls the renew hook once and repeats the request with
// the new token. The hook also writes that token to the store, so later commands in the same test
// start from it. Tests swap the hooks and limits in the services object to steer a command, then
// check its answer, the recorded requests and the number of renewals.
constexpr const char* ACCOUNT_UUID = "0123abcd456789abcdef0123456789ab";

// The server keeps its requests and the counter its value for the whole test, so counts after a
// second command include those of the first.
class AccountSkins : public ::testing::Test {
 protected:
  void SetUp() override {
    models::launcher_account::Profile p;
    p.mc_uuid = ACCOUNT_UUID;
    p.mc_access_token = "old";
    ASSERT_TRUE(services::game::accounts::save_full_profile(p));
    // The return type is spelled out because the body returns a bare login, which has to convert
    // to an optional inside an expected.
    services.renew = [this]() -> std::expected<std::optional<skins::MinecraftLogin>, std::string> {
      ++renewals;
      // As the launch's renewal does, the login goes into the account it renewed.
      auto renewed = services::game::accounts::get_profile().value();
      // Without this save the next command would read "old" again and renew a second time.
      renewed.mc_access_token = "new";
      EXPECT_TRUE(services::game::accounts::save_full_profile(renewed));
      return skins::MinecraftLogin{"Steve", ACCOUNT_UUID, "new"};
    };
    // Pauses return at once, so a test of failing requests does not sit through them.
    services.wait = [](std::chrono::milliseconds) {};
  }
  // GET /minecraft/profile: the body for the token "new", 401 for any other.
  void serve_profile(const std::string& body) {
    // The handler owns a copy of the body, since it is called long after the argument is gone.
    fake.server.on("GET", "/minecraft/profile", [body](const fakes::RecordedRequest& r) {
      return r.header("Authorization") == "Bearer new" ? Reply::ok(body)
                                                       : Reply::status_only(401, "expired");
    });
  }
  std::string stored_token() {
    return services::game::accounts::get_profile().value().mc_access_token.value_or("");
  }
  // Returns copies in the order the requests came in, so the last element is the latest attempt.
  std::vector<fakes::RecordedRequest> seen(const std::string& method, const std::string& path) {
    std::vector<fakes::RecordedRequest> out;
    for (auto& r : fake.server.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // Declared first, the home is in place before SetUp saves the account and is removed after the
  // server has stopped.
  fakes::IsolatedHome home;
  fakes::SkinsFake fake;
  skins::AccountServices services;
  int renewals = 0;
};

TEST_F(AccountSkins, ListsMapDefaultsAndRenewOnceOnExpiry) {
  // The first skin has just an id and a url, to show the defaults; the second has mixed-case
  // values, which come out in capitals. The cape's blank alias counts as missing and becomes
  // "Cape".
  serve_profile(R"({"id":"x","name":"Steve",
      "skins":[{"id":"s1","url":"u1"},{"id":"s2","url":"u2","alias":"Mine","variant":"Slim","state":"active"}],
      "capes":[{"id":"c1","url":"cu","alias":"  "}]})");
  auto listed = skins::fetch_mc_skins_resilient(services);
  ASSERT_TRUE(listed) << listed.error();
  // Comparing the written text pins the order of the keys as well as their values.
  EXPECT_EQ(::json::write_compact(*listed),
            R"([{"id":"s1","alias":"Skin","url":"u1","variant":"CLASSIC","state":"INACTIVE"},)"
            R"({"id":"s2","alias":"Mine","url":"u2","variant":"SLIM","state":"ACTIVE"}])");
  EXPECT_EQ(renewals, 1);
  EXPECT_EQ(stored_token(), "new");
  auto capes = skins::fetch_mc_capes_resilient(services);
  EXPECT_EQ(::json::write_compact(capes.value()),
            R"([{"id":"c1","alias":"Cape","url":"cu","state":"INACTIVE"}])");
  EXPECT_EQ(renewals, 1);  // the stored token is the new one now
}

// A token refused even after the command's one renewal ends it with words for the user, never
// with the marker between a request and the renewal.
TEST_F(AccountSkins, SecondExpiryAndBrokenRecordsFail) {
  const std::string ended(skins::SESSION_EXPIRED_SIGN_IN_AGAIN);
  // This reply ignores the token, so the renewed one is refused too.
  fake.server.on_get("/minecraft/profile", {Reply::status_only(401)});
  EXPECT_EQ(skins::fetch_mc_skins_resilient(services).error(), ended);
  EXPECT_EQ(renewals, 1);
  fake.server.on("PUT", "/minecraft/profile/capes/active", {Reply::status_only(401, "no")});
  EXPECT_EQ(skins::set_mc_active_cape(std::string("c1"), services).error(), ended);
  // One PUT with the stored token and one after the renewal; there is no third try. The renewal
  // count reaches 2 because each command has its own.
  EXPECT_EQ(seen("PUT", "/minecraft/profile/capes/active").size(), 2u);
  EXPECT_EQ(renewals, 2);

  // The skin has no url, which fails the whole profile instead of dropping that one entry. The
  // store holds "new" by now, so the body is served without a renewal.
  serve_profile(R"({"skins":[{"id":"s1"}]})");
  auto broken = skins::fetch_mc_skins_resilient(services);
  EXPECT_TRUE(broken.error().starts_with("Failed to parse Minecraft profile: ")) << broken.error();

  services.renew = [] {
    // A default-made expected holds an empty optional: the renewal did not fail, but it has no
    // login to give.
    return std::expected<std::optional<skins::MinecraftLogin>, std::string>{};
  };
  fake.server.on_get("/minecraft/profile", {Reply::status_only(401)});
  EXPECT_EQ(skins::fetch_mc_skins_resilient(services).error(),
            "Сессия Minecraft истекла. Войдите снова через Microsoft.");
  models::launcher_account::Profile blank_token;
  blank_token.mc_uuid = ACCOUNT_UUID;
  // A token of spaces counts as no token, so the message asks for a sign-in instead of speaking of
  // an expired session.
  blank_token.mc_access_token = "   ";
  ASSERT_TRUE(services::game::accounts::save_full_profile(blank_token));
  EXPECT_EQ(skins::fetch_mc_capes_resilient(services).error(),
            "Нет активной сессии Minecraft. Войдите через Microsoft на вкладке «Аккаунты».");
}

TEST_F(AccountSkins, CapeIdChoosesPutOrDelete) {
  serve_profile(R"({"capes":[{"id":"c1","url":"cu","state":"ACTIVE"}]})");
  fake.server.on("PUT", "/minecraft/profile/capes/active", {Reply::ok("{}")});
  fake.server.on("DELETE", "/minecraft/profile/capes/active", {Reply::ok("{}")});
  auto shown = skins::set_mc_active_cape(std::string(" c1 "), services);
  ASSERT_TRUE(shown) << shown.error();
  // The PUT answers just "{}", so this list comes from reading the profile again after the change.
  EXPECT_EQ(shown->front().state, "ACTIVE");
  const auto put = seen("PUT", "/minecraft/profile/capes/active");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].body, R"({"capeId":"c1"})");
  // PUT accepts any token here, so it goes out with the stored one; the 401 comes later, when the
  // profile is read back.
  EXPECT_EQ(put[0].header("Authorization"), "Bearer old");
  // No id and a blank id both mean taking the cape off, which is the DELETE.
  for (const auto& id : {std::optional<std::string>{}, std::optional<std::string>("  ")})
    ASSERT_TRUE(skins::set_mc_active_cape(id, services));
  EXPECT_EQ(seen("DELETE", "/minecraft/profile/capes/active").size(), 2u);
}

TEST_F(AccountSkins, LibrarySkinIsPostedByUrlAndTheAvatarDropped) {
  const std::string skin = fakes::skin_png(64, 64, {1, 1, 1, 255}, {0, 0, 0, 0});
  fake.serve_player(ACCOUNT_UUID, skin);
  // The two ids differ in letter case alone. Asking for " abc " takes the skin of "AbC": the id is
  // trimmed, compared without regard to case, and the first match wins over the exact spelling
  // listed after it.
  fake.server.on_get("/minecraft/profile",
                     {Reply::ok(R"({"skins":[{"id":"AbC","url":"http://t/skin","variant":"SLIM"},
                                             {"id":"abc","url":"http://t/other"}]})")});
  // Replies are given in order: the first post is refused and its repeat after the renewal is
  // accepted.
  fake.server.on("POST", "/minecraft/profile/skins", {Reply::status_only(401), Reply::ok("{}")});
  const auto avatar =
      home.launcher_dir() / "cache/avatars/mc" / (std::string(ACCOUNT_UUID) + ".png");
  // A cached head for this account, which would go on showing the old skin if the command left it
  // in place.
  fakes::write_file(avatar, "old head");
  auto bytes = skins::apply_mc_skin_from_library(" abc ", services);
  ASSERT_TRUE(bytes) << bytes.error();
  // The answer is the raw bytes of the skin, while copying by player name answers with a data URL.
  EXPECT_EQ(*bytes, skin);
  EXPECT_FALSE(std::filesystem::exists(avatar));
  const auto posts = seen("POST", "/minecraft/profile/skins");
  ASSERT_EQ(posts.size(), 2u);
  // The profile's "SLIM" is sent in lower case.
  EXPECT_EQ(posts[1].body, R"({"url":"http://t/skin","variant":"slim"})");
  EXPECT_EQ(posts[1].header("Authorization"), "Bearer new");
  EXPECT_EQ(posts[1].header("Content-Type"), "application/json");
  EXPECT_EQ(skins::apply_mc_skin_from_library("zzz", services).error(),
            "Skin not found in library");
  EXPECT_EQ(skins::apply_mc_skin_from_library(" ", services).error(), "Skin id is empty");

  // An expired token meets the library read first: it is renewed there, once for the command,
  // and the post goes with the new one.
  models::launcher_account::Profile p;
  p.mc_uuid = ACCOUNT_UUID;
  p.mc_access_token = "old";
  ASSERT_TRUE(services::game::accounts::save_full_profile(p));
  serve_profile(R"({"skins":[{"id":"abc","url":"http://t/skin"}]})");
  fake.server.on("POST", "/minecraft/profile/skins", {Reply::ok("{}")});
  // Earlier steps have already renewed, so the count is compared with its value just before the
  // command.
  const int before = renewals;
  auto renewed = skins::apply_mc_skin_from_library("abc", services);
  ASSERT_TRUE(renewed) << renewed.error();
  EXPECT_EQ(renewals, before + 1);
  // The last post is the one of this command; the older ones are still in the record.
  EXPECT_EQ(seen("POST", "/minecraft/profile/skins").back().header("Authorization"), "Bearer new");
}

TEST_F(AccountSkins, CopyingAPlayerWithoutASkinAnswersNull) {
  fake.server.on_get("/minecraft/profile/lookup/name/Bare",
                     {Reply::ok(std::string(R"({"id":")") + ACCOUNT_UUID + R"("})")});
  // The name resolves and the player's profile loads, but its textures are empty: a player who
  // never set a skin.
  fake.server.on_get(
      std::string("/session/minecraft/profile/") + ACCOUNT_UUID,
      {Reply::ok(R"({"properties":[{"name":"textures","value":")" +
                 fakes::SkinsFake::textures_property(R"({"textures":{}})") + R"("}]})")});
  // Neither case is an error: the command succeeds with an empty answer and posts nothing.
  EXPECT_EQ(skins::apply_mc_skin_by_username("Bare", services).value(), std::nullopt);
  EXPECT_EQ(skins::apply_mc_skin_by_username("  ", services).value(), std::nullopt);
  EXPECT_TRUE(seen("POST", "/minecraft/profile/skins").empty());

  // These bytes are no PNG, and still they come back unchanged inside the data URL, so copying
  // does not decode the picture. The last argument marks the skin as slim.
  fake.serve_player(ACCOUNT_UUID, "skin-bytes", std::nullopt, true);
  fake.server.on("POST", "/minecraft/profile/skins", {Reply::ok("{}")});
  EXPECT_EQ(skins::apply_mc_skin_by_username("Bare", services).value(),
            "data:image/png;base64," + infra::base64::encode("skin-bytes"));
  EXPECT_NE(seen("POST", "/minecraft/profile/skins")[0].body.find(R"("variant":"slim")"),
            std::string::npos);
}

// The renewal must save its token by the account it began with, not by whichever is active when it
// ends. Otherwise a switch halfway would put one player's token into the other's entry.
TEST_F(AccountSkins, ARenewalDuringASwitchGoesToTheAccountThatAskedAndLeavesTheOtherItsOwn) {
  namespace accounts = services::game::accounts;
  models::launcher_account::Profile other;
  other.mc_uuid = "fedcba9876543210fedcba9876543210";
  other.mc_access_token = "token-of-other";
  other.ms_access_token = "ms-of-other";
  ASSERT_TRUE(accounts::save_full_profile(other));
  // Starts as a copy of the active profile; the uuid and both tokens are then replaced, so it
  // stands for the fixture's account.
  models::launcher_account::Profile mine = accounts::get_profile().value();
  mine.mc_uuid = ACCOUNT_UUID;
  mine.mc_access_token = "old";
  mine.ms_access_token = "ms-of-mine";
  ASSERT_TRUE(accounts::save_full_profile(mine));  // the fixture's account, active again
  std::string other_id;
  const auto before = accounts::load_accounts_store().value();
  for (const auto& entry : before.accounts)
    if (entry.profile.mc_uuid == other.mc_uuid) other_id = entry.id;

  // The real renewal; the user switches accounts while the Minecraft login is on its way.
  fake.serve_minecraft_login("new");
  // Set after the complete login has been served, to replace this one step of it. Switching inside
  // the handler places the switch between the start of the renewal and its save on every run, with
  // no reliance on timing.
  fake.server.on("POST", "/authentication/login_with_xbox", [&](const fakes::RecordedRequest&) {
    EXPECT_TRUE(accounts::switch_launcher_account(other_id));
    return Reply::ok(R"({"access_token":"new","expires_in":86400})");
  });
  serve_profile(std::string(R"({"id":")") + ACCOUNT_UUID + R"(","name":"Steve","skins":[]})");
  services.renew = skins::renew_minecraft_session;
  auto listed = skins::fetch_mc_skins_resilient(services);
  // The retry uses the login the renewal returned. Reading the active account again would send the
  // other player's token and get a 401.
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(seen("POST", "/authentication/login_with_xbox").size(), 1u);

  // The switch stands: the other account is still active and has its own token.
  EXPECT_EQ(accounts::get_profile().value().mc_access_token, "token-of-other");
  const auto after = accounts::load_accounts_store().value();
  for (const auto& entry : after.accounts) {
    SCOPED_TRACE(entry.id);
    if (entry.profile.mc_uuid == other.mc_uuid) {
      EXPECT_EQ(entry.profile.mc_access_token, "token-of-other");
    }
    if (entry.profile.mc_uuid == ACCOUNT_UUID) {
      // The account that asked gets the new token although it is no longer the active one.
      EXPECT_EQ(entry.profile.mc_access_token, "new");
    }
  }
}

TEST(SkinVariants, UploadAndApiMapping) {
  struct Case {
    const char* input;
    const char* upload;
    const char* api;
  };
  // The two mappings differ on outer spaces: " SLIM " is slim for an upload, which trims it, but
  // classic for the API form, which does not. Both ignore letter case, and blank or other words
  // become classic.
  const Case cases[] = {{"slim", "slim", "slim"},     {" SLIM ", "slim", "classic"},
                        {"Slim", "slim", "slim"},     {"wide", "classic", "classic"},
                        {"  ", "classic", "classic"}, {"", "classic", "classic"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(skins::mc_upload_variant(c.input), c.upload);
    EXPECT_EQ(skins::mc_skin_variant_to_api(c.input), c.api);
  }
}

TEST_F(AccountSkins, UploadRefusesBadFilesBeforeAnyRequest) {
  const std::string png = fakes::skin_png(64, 64, {}, {});
  struct Case {
    const char* name;
    std::string contents;
    const char* message;
  };
  // The last file begins as a real PNG and grows past 1 MiB through added zeros, so its size is
  // the one thing to refuse it for.
  const Case cases[] = {
      {"empty.png", "", "Файл скина пуст"},
      {"text.png", "not a picture", "Файл скина не является PNG"},
      {"huge.png", png + std::string(1024 * 1024, '\0'), "Файл скина слишком большой"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::write_file(home / c.name, c.contents);
    EXPECT_EQ(skins::upload_mc_skin_from_file((home / c.name).string(), "slim", services).error(),
              c.message);
  }
  EXPECT_EQ(skins::upload_mc_skin_from_file((home / "none.png").string(), "", services).error(),
            "Файл скина не найден");
  // A folder is answered like a missing file.
  EXPECT_EQ(skins::upload_mc_skin_from_file(home.path().string(), "", services).error(),
            "Файл скина не найден");
  // The stored token is the expired one, so a request sent before the file checks would also have
  // shown up as a renewal.
  EXPECT_TRUE(fake.server.requests().empty());
  EXPECT_EQ(renewals, 0);
}

// An upload the services took stands even when the skin cannot be read back for its preview:
// the file that was sent is shown.
TEST_F(AccountSkins, AnAcceptedUploadWithoutAPreviewAnswersTheFileSent) {
  const std::string png = fakes::skin_png(64, 64, {}, {});
  fakes::write_file(home / "mine.png", png);
  fake.server.on("POST", "/minecraft/profile/skins", {Reply::ok("{}")});
  // Both ways to read the skin back fail, the session profile and the rendered picture, while the
  // upload itself has succeeded.
  fake.server.on_get(std::string("/session/minecraft/profile/") + ACCOUNT_UUID,
                     {Reply::status_only(500)});
  fake.server.on_get(std::string("/full/512/") + ACCOUNT_UUID + ".png", {Reply::status_only(500)});
  // Keeps expected warnings out of the test output. GoogleTest allows one capture of a stream at a
  // time, so it has to be ended before the next one begins.
  testing::internal::CaptureStderr();
  auto shown = skins::upload_mc_skin_from_file((home / "mine.png").string(), "classic", services);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(*shown, png);
}

// Every request of a command ends within the command's limit: a service that goes silent ends
// the list with a message instead of holding the screen.
TEST_F(AccountSkins, ASilentServiceEndsTheCommandWithinItsLimit) {
  fakes::HeldReply silent(fake.server, "/minecraft/profile", Reply::ok("{}"));
  // The shorter limit keeps the test fast; the real default is checked at the end.
  services.request_limit = std::chrono::milliseconds(300);
  auto listed = skins::fetch_mc_skins_resilient(services);
  ASSERT_FALSE(listed.has_value());
  EXPECT_TRUE(listed.error().starts_with("Minecraft profile request failed: ")) << listed.error();
  // Shows that the request reached the server and then ran out of time, rather than failing to
  // connect.
  EXPECT_TRUE(silent.wait_until_asked(std::chrono::seconds(1)));
  EXPECT_EQ(skins::REQUEST_TIME_LIMIT, std::chrono::seconds(30));
}

TEST_F(AccountSkins, UploadWithoutAMinecraftIdAnswersTheFileItself) {
  models::launcher_account::Profile p;
  // The account has a token but no uuid, so there is no player whose skin could be read back after
  // the upload.
  p.mc_access_token = "new";
  ASSERT_TRUE(services::game::accounts::save_full_profile(p));
  const std::string png = fakes::skin_png(64, 64, {}, {});
  fakes::write_file(home / "mine.png", png);
  fake.server.on("POST", "/minecraft/profile/skins", {Reply::status_only(400, "bad skin")});
  // The path is trimmed before the file is opened, and the server's own words are added to the
  // status in the message.
  EXPECT_EQ(
      skins::upload_mc_skin_from_file(" " + (home / "mine.png").string() + " ", "Slim", services)
          .error(),
      "Minecraft skin upload failed: HTTP 400 Bad Request: bad skin");
  fake.server.on("POST", "/minecraft/profile/skins", {Reply::ok("{}")});
  EXPECT_EQ(skins::upload_mc_skin_from_file((home / "mine.png").string(), "Slim", services).value(),
            png);
}

}  // namespace
