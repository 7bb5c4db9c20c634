// Tokens stay on the native side: with signed-in accounts whose tokens are known, every command
// of the account, platform and skin tables is called as the page calls it, and neither an answer,
// a message nor an event of the sign-ins may carry one of them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "commands/accounts_commands.hpp"
#include "commands/platform_commands.hpp"
#include "commands/registry.hpp"
#include "commands/skins_commands.hpp"
#include "fakes/command_table_fixture.hpp"
#include "fakes/launcher_api_fake.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/game/accounts/platform_tokens.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

using fakes::Reply;
using Json = nlohmann::json;
namespace accounts = services::game::accounts;

// What a command gave back: its answer, or its message.
struct AnswerSeen {
  std::string command;
  std::string text;
};

class AccountAnswers : public fakes::CommandTableFixture {
 protected:
  AccountAnswers() : CommandTableFixture(commands::register_all_commands) {
    microsoft.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
                        {Reply::ok(Json{{"access_token", "tok-ms-access"},
                                        {"refresh_token", "tok-ms-refresh"},
                                        {"id_token", "tok-ms-id"}}
                                       .dump())});
    microsoft.server.on("POST", "/authentication/login_with_xbox",
                        {Reply::ok(R"({"access_token":"tok-mc-access","expires_in":86400})")});
    api.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                  {fakes::LauncherApiFake::token_reply("tok-ely-access", "tok-ely-refresh"),
                   fakes::LauncherApiFake::token_reply("tok-ely-renewed", "tok-ely-rotated")});
    api.server.on_get("/api/account/v1/info",
                      {Reply::ok(R"({"id": 7, "uuid": "ab-cd", "username": "ElyName"})")});
    api.server.on("POST", "/auth/validate", {Reply::status_only(401)});
    api.server.on("POST", "/auth/invalidate", {Reply::status_only(204)});
    api.server.on("POST", "/auth/authenticate",
                  {Reply::ok(Json{{"accessToken", "tok-ely-password"},
                                  {"clientToken", "tok-ely-client"},
                                  {"selectedProfile", {{"id", "ef01"}, {"name", "Other"}}}}
                                 .dump())});
    api.server.on("POST", "/identities/link", {Reply::status_only(204)});
  }

  void walk(const std::string& name, Json args = Json::object()) {
    walked.insert(name);
    auto result = call(name, args);
    seen.push_back({name, result ? result->dump() : "message: " + result.error()});
  }
  std::string active_id() { return accounts::load_accounts_store().value().active_id.value(); }

  // Every token the credential store has held at any point: the values of the accounts' items
  // and the platform session's two items.
  std::set<std::string> stored_tokens(bool with_platform_session) const {
    std::set<std::string> out;
    for (const auto& items : credentials.store->history)
      for (const auto& [item, secret] : items) {
        if (item == accounts::PLATFORM_ACCESS_TOKEN_ITEM ||
            item == accounts::PLATFORM_REFRESH_TOKEN_ITEM) {
          if (with_platform_session) out.insert(secret);
          continue;
        }
        const Json filed = Json::parse(secret);
        for (const auto& [key, tokens] : filed.items())
          for (const auto& [field, value] : tokens.items()) out.insert(value.get<std::string>());
      }
    return out;
  }

  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::MicrosoftServicesFake microsoft;
  fakes::LauncherApiFake api;
  std::vector<AnswerSeen> seen;
  std::set<std::string> walked;
};

TEST_F(AccountAnswers, NoAnswerMessageOrSignInEventCarriesAToken) {
  walk("set_platform_tokens",
       {{"accessToken", "tok-api-access"}, {"refreshToken", "tok-api-refresh"}});

  // A Microsoft account, signed in through the browser's callback.
  ASSERT_TRUE(services::auth::microsoft::handle_callback_internal(app, "code", "verifier"));
  const std::string microsoft_id = active_id();
  walk("get_profile");
  walk("list_launcher_accounts");
  walk("list_mc_skins");
  walk("list_mc_capes");
  walk("set_mc_active_cape", {{"capeId", nullptr}});
  walk("set_mc_active_skin", {{"skinId", "s1"}});
  walk("upload_mc_skin", {{"filePath", (home / "none.png").string()}, {"variant", "classic"}});
  walk("link_platform_identity", {{"provider", "minecraft"}});
  walk("refresh_ely_session");

  // An Ely.by account through the browser sign-in, renewed, linked, renamed.
  walk("add_launcher_account", {{"nickname", "Second"}});
  services::auth::ely::store_oauth_state("state-1");
  walk("handle_oauth_callback", {{"code", "c"}, {"state", "state-1"}});
  walk("get_profile");
  walk("refresh_ely_session");
  walk("get_profile");
  walk("link_platform_identity", {{"provider", "ely"}});
  walk("set_profile", {{"nickname", "Renamed"}});

  // A third through the password sign-in; then the others again, signed out, removed.
  walk("add_launcher_account", {{"nickname", "Third"}});
  walk("ely_login_with_password", {{"username", "u"}, {"password", "p"}, {"totpToken", nullptr}});
  const std::string third_id = active_id();
  walk("get_profile");
  walk("switch_launcher_account", {{"accountId", microsoft_id}});
  walk("get_profile");
  walk("list_launcher_accounts");
  walk("ms_logout");
  walk("switch_launcher_account", {{"accountId", third_id}});
  walk("ely_logout");
  walk("remove_launcher_account", {{"accountId", third_id}});
  walk("get_profile");
  walk("get_platform_api_base");
  walk("get_platform_tokens");
  walk("remove_platform_tokens");
  walk("get_launcher_logs");

  const auto game_tokens = stored_tokens(false);
  const auto all_tokens = stored_tokens(true);
  for (const char* expected :
       {"tok-ms-refresh", "tok-mc-access", "tok-ely-rotated", "tok-ely-password", "tok-api-access"})
    ASSERT_TRUE(all_tokens.contains(expected)) << expected;  // the flows did store them
  for (const AnswerSeen& s : seen) {
    SCOPED_TRACE(s.command + " answered " + s.text);
    // The page's own platform session is the one pair it is handed back.
    for (const auto& token : s.command == "get_platform_tokens" ? game_tokens : all_tokens)
      EXPECT_EQ(s.text.find(token), std::string::npos) << token;
  }
  // What needs a token reads it natively: the links carried each account's own.
  const auto links = api.bodies("/identities/link");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(Json::parse(links[0])["provider_access_token"], "tok-mc-access");
  EXPECT_EQ(Json::parse(links[1])["provider_access_token"], "tok-ely-renewed");
  ASSERT_EQ(app.events_named("ms-login-complete").size(), 1u);
  ASSERT_EQ(app.events_named("ely-login-complete").size(), 1u);
  for (const auto& event : app.events()) {
    SCOPED_TRACE(event.name + " carried " + event.payload);
    for (const auto& token : all_tokens) EXPECT_EQ(event.payload.find(token), std::string::npos);
  }

  // Every command of these tables was walked, but the two sign-in starts (they listen on the
  // sign-ins' fixed ports and answer an address), the texture reads (their argument names the
  // player, no account is read) and the skin taken from a named player (it looks the player up
  // on the public services first); those answer images.
  const std::set<std::string> not_walked = {"start_ms_oauth",    "start_ely_oauth",
                                            "get_ely_skin",      "get_ely_cape",
                                            "get_mc_skin",       "get_mc_skin_by_username",
                                            "get_mc_cape",       "get_mc_texture_data_url",
                                            "get_optifine_cape", "get_mc_avatar",
                                            "get_ely_avatar",    "apply_mc_skin_by_username"};
  commands::CommandTable account_tables;
  commands::register_accounts_commands(account_tables);
  commands::register_platform_commands(account_tables);
  commands::register_skins_commands(account_tables);
  for (const auto* command : account_tables.commands())
    EXPECT_TRUE(walked.contains(command->name) || not_walked.contains(command->name))
        << command->name;
}

}  // namespace
