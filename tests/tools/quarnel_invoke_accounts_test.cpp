// The account commands through the real quarnel-invoke tool (its own process, so the credential
// store is the real file backend), against the Ely.by and launcher API-server fakes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/run_program.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::Reply;
using nlohmann::json;

struct Answer {
  bool ok = false;
  std::string out;  // standard output without its line break
};

class QuarnelInvokeAccounts : public ::testing::Test {
 protected:
  // `options` come before the command name (such as --show-secrets).
  Answer invoke(const std::string& command, const json& args = json::object(),
                std::vector<std::string> options = {}) {
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "quarnel-invoke";
    options.push_back(command);
    options.push_back(args.dump());
    auto run = platform::run_program(tool.string(), options, std::chrono::seconds(60));
    EXPECT_TRUE(run.has_value()) << run.error();
    if (!run) return {};
    std::string out = run->standard_output;
    if (out.ends_with("\n")) out.pop_back();
    return {run->status.success(), out};
  }
  json accounts() {
    Answer a = invoke("list_launcher_accounts");
    EXPECT_TRUE(a.ok) << a.out;
    return json::parse(a.out);
  }
  fs::path data() const { return home.launcher_dir(); }
  fakes::IsolatedHome home;
  fakes::LauncherApiFake api;
};

TEST_F(QuarnelInvokeAccounts, SignInListSwitchRefreshAndSignOut) {
  api.server.on("POST", "/auth/authenticate",
                {Reply::status_only(401, R"({"error": "ForbiddenOperationException",
                    "errorMessage": "Account protected with two factor auth."})"),
                 Reply::ok(R"({"accessToken": "access-1", "clientToken": "client-1",
                    "selectedProfile": {"id": "ely-id", "name": "ElyName"}})")});
  const json login = {{"username", "user"}, {"password", "pw"}};
  Answer two_factor = invoke("ely_login_with_password", login);
  EXPECT_FALSE(two_factor.ok);
  EXPECT_EQ(two_factor.out, "ELYBY_2FA_REQUIRED");
  json with_code = login;
  with_code["totpToken"] = "123456";
  Answer signed_in = invoke("ely_login_with_password", with_code);
  ASSERT_TRUE(signed_in.ok) << signed_in.out;
  EXPECT_EQ(signed_in.out, "null");
  EXPECT_EQ(json::parse(api.bodies("/auth/authenticate").back())["password"], "pw:123456");

  // The token is in the private credentials file, never in the two account files.
  for (const char* file : {"accounts.json", "profile.json"})
    EXPECT_EQ(fakes::read_file(data() / file).find("access-1"), std::string::npos) << file;
  struct stat st {};
  ASSERT_EQ(::stat((data() / "credentials/credentials.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(json::parse(invoke("get_profile").out)["has_ely_access_token"], true);
  EXPECT_EQ(services::game::accounts::get_profile().value().ely_access_token, "access-1");
  // The tool masks an answer's token fields as it masks events'; --show-secrets prints them.
  ASSERT_TRUE(invoke("set_platform_tokens",
                     {{"accessToken", "platform-access"}, {"refreshToken", "platform-refresh"}})
                  .ok);
  const Answer masked = invoke("get_platform_tokens");
  EXPECT_EQ(masked.out.find("platform-"), std::string::npos) << masked.out;
  EXPECT_EQ(json::parse(masked.out)["refresh_token"], "<redacted>");
  EXPECT_EQ(json::parse(invoke("get_platform_tokens", json::object(), {"--show-secrets"}).out),
            json({{"access_token", "platform-access"}, {"refresh_token", "platform-refresh"}}));

  json list = accounts();
  ASSERT_EQ(list.size(), 2u);  // the empty entry of the fresh folder, then the Ely.by account
  EXPECT_EQ(list[0]["label"], "ElyName");
  EXPECT_EQ(list[0]["kind"], "ely");
  EXPECT_EQ(list[0]["is_active"], true);
  const std::string ely_id = list[0]["id"];

  ASSERT_TRUE(invoke("add_launcher_account", {{"nickname", " Steve "}}).ok);
  list = accounts();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1]["label"], "Steve");
  EXPECT_EQ(list[1]["is_active"], true);
  const std::string steve_id = list[1]["id"];
  EXPECT_EQ(invoke("switch_launcher_account", {{"accountId", "la_missing"}}).out,
            "Аккаунт не найден.");
  ASSERT_TRUE(invoke("switch_launcher_account", {{"accountId", ely_id}}).ok);
  EXPECT_EQ(json::parse(invoke("get_profile").out)["ely_username"], "ElyName");

  // An expired token without a refresh token cannot be renewed; with one it is.
  api.server.on("POST", "/auth/validate", {Reply::status_only(401)});
  EXPECT_EQ(invoke("refresh_ely_session").out, "Сессия истекла, войдите заново.");
  api.server.on("POST", "/auth/authenticate",
                {Reply::ok(R"({"accessToken": "access-2", "clientToken": "client-1",
                    "selectedProfile": {"id": "ely-id", "name": "ElyName"}})")});
  ASSERT_TRUE(invoke("ely_login_with_password", login).ok);
  json seeded = json::parse(fakes::read_file(data() / "accounts.json"));
  for (auto& entry : seeded["accounts"])  // as an older launcher wrote it
    if (entry["id"] == seeded["active_id"])
      entry["profile"]["ely_refresh_token"] = "refresh-in-clear";
  fakes::write_file(data() / "accounts.json", seeded.dump(2));
  api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                {fakes::LauncherApiFake::token_reply("access-3", "refresh-3")});
  Answer refreshed = invoke("refresh_ely_session");
  ASSERT_TRUE(refreshed.ok) << refreshed.out;
  EXPECT_EQ(json::parse(api.bodies(fakes::LauncherApiFake::TOKEN_PATH).back())["refresh_token"],
            "refresh-in-clear");
  const auto profile = services::game::accounts::get_profile().value();
  EXPECT_EQ(profile.ely_access_token, "access-3");
  EXPECT_EQ(profile.ely_refresh_token, "refresh-3");
  for (const char* file : {"accounts.json", "profile.json"})
    EXPECT_EQ(fakes::read_file(data() / file).find("refresh-"), std::string::npos) << file;

  api.server.on("POST", "/auth/invalidate", {Reply::status_only(204)});
  ASSERT_TRUE(invoke("ely_logout").ok);
  EXPECT_EQ(json::parse(api.bodies("/auth/invalidate").back()),
            json({{"accessToken", "access-3"}, {"clientToken", "client-1"}}));
  EXPECT_TRUE(json::parse(invoke("get_profile").out)["ely_uuid"].is_null());

  ASSERT_TRUE(invoke("remove_launcher_account", {{"accountId", steve_id}}).ok);
  EXPECT_EQ(accounts().size(), 2u);
  EXPECT_TRUE(invoke("set_profile", json::object()).out.starts_with("invalid args `nickname`"));
}

// Two tools adding accounts at once (two windows' worth of commands) take turns at the store:
// every account lands, none written over by the other's copy of the file.
TEST_F(QuarnelInvokeAccounts, TwoToolsAddingAccountsAtOnceLoseNone) {
  ASSERT_EQ(accounts().size(), 1u);  // the empty entry of the fresh folder
  constexpr int EACH = 8;
  const auto add = [&](const std::string& prefix) {
    for (int i = 0; i < EACH; ++i) {
      const Answer added =
          invoke("add_launcher_account", {{"nickname", prefix + std::to_string(i)}});
      EXPECT_TRUE(added.ok) << added.out;
    }
  };
  std::thread other([&] { add("B"); });
  add("A");
  other.join();
  std::set<std::string> labels;
  for (const auto& account : accounts()) labels.insert(account["label"].get<std::string>());
  for (const char* prefix : {"A", "B"})
    for (int i = 0; i < EACH; ++i) EXPECT_TRUE(labels.contains(prefix + std::to_string(i)));
  EXPECT_EQ(accounts().size(), 1u + 2 * EACH);
}

}  // namespace
