// The tokens at rest through an account's life, on the private file and on the real keyring
// (the OnTheKeyring cases run under a session bus of their own): after every sign-in, renewal,
// sign-out and removal the credential store holds exactly the live accounts' current tokens.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/microsoft_services_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/try.hpp"
#include "platform/credential_store.hpp"
#include "platform/run_program.hpp"
#include "services/auth/ely/ely_account.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/platform_tokens.hpp"
#include "services/game/accounts/store_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace accounts = services::game::accounts;
namespace credentials = platform::credentials;
using fakes::Reply;
using models::launcher_account::Profile;
using nlohmann::json;
using Tokens = std::set<std::string>;

using Items = std::map<std::string, std::string>;

// Reads credentials.json directly, so an item left behind under any name is seen. Each value is
// itself JSON text held in a string. No file yet means no items.
Items file_items(const fs::path& folder) {
  Items out;
  if (!fs::exists(folder / "credentials.json")) return out;
  const json items = json::parse(fakes::read_file(folder / "credentials.json"));
  for (const auto& [name, secret] : items.items()) out[name] = secret.get<std::string>();
  return out;
}

// `method` holds the method's name first and its parameters after it, the order in which gdbus
// expects them following --method. The answer comes back as printed GVariant text that the caller
// searches. A failed call is reported with EXPECT, since a function that returns a value cannot
// use ASSERT, and yields an empty string.
std::string gdbus_call(const std::string& object, std::vector<std::string> method) {
  std::vector<std::string> args = {
      "call",          "--session", "--dest",  "org.freedesktop.secrets",
      "--object-path", object,      "--method"};
  args.insert(args.end(), method.begin(), method.end());
  auto run = platform::run_program("gdbus", args, std::chrono::seconds(60));
  EXPECT_TRUE(run && run->status.success()) << (run ? run->standard_error : run.error());
  return run ? run->standard_output : "";
}

// Every keyring item of the folder, found by the service's own search, not by the names the
// program would ask for.
Items keyring_items(const fs::path& folder) {
  Items out;
  // Opened for reading the secrets further down; which items exist is asked of the service itself.
  auto store = credentials::open_store(folder);
  EXPECT_TRUE(store.has_value()) << store.error();
  if (!store) return out;
  // The attributes to search by are written in GVariant text form, a dictionary such as {'folder':
  // '/x/credentials'}. Items of other folders on the same bus do not match.
  const std::string found = gdbus_call(
      "/org/freedesktop/secrets",
      {"org.freedesktop.Secret.Service.SearchItems", "{'folder': '" + folder.string() + "'}"});
  static const std::regex item_path("'(/org/freedesktop/secrets/collection/[^']+)'");
  static const std::regex item_name("'item': '([^']*)'");
  // The search gives object paths, which do not tell the item's name; that is fetched from the
  // Attributes property of each path.
  for (std::sregex_iterator at(found.begin(), found.end(), item_path), end; at != end; ++at) {
    const std::string attributes = gdbus_call(
        (*at)[1],
        {"org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Item", "Attributes"});
    std::smatch name;
    EXPECT_TRUE(std::regex_search(attributes, name, item_name)) << attributes;
    // The first value_or turns a failed read into an absent value, the second turns absence into a
    // marker. The marker is not JSON, so tokens_in throws on it and the test cannot pass over an
    // unreadable item.
    out[name[1]] = (*store)->read(name[1].str()).value_or(std::nullopt).value_or("<unreadable>");
  }
  return out;
}

// Every token value of the items; an empty item or entry shows as such, since none is kept.
Tokens tokens_in(const Items& items) {
  // An item's secret maps entry keys to objects of token fields: {"k": {"ely_access_token": "t"}}
  // gives {"t"}. A token held for both profile.json and accounts.json counts once because the
  // result is a set. The markers for empty items and entries match no expected token and so fail
  // the comparison.
  Tokens out;
  for (const auto& [name, secret] : items) {
    const json entries = json::parse(secret);
    if (entries.empty()) out.insert("<empty item " + name + ">");
    for (const auto& [key, tokens] : entries.items()) {
      if (tokens.empty()) out.insert("<empty entry in " + name + ">");
      for (const auto& [field, value] : tokens.items()) out.insert(value.get<std::string>());
    }
  }
  return out;
}

// Lists the token fields by hand: a field missing from this list would be left out of
// live_tokens().
void add_tokens_of(const Profile& p, Tokens& out) {
  for (const auto* token :
       {&p.ely_access_token, &p.ely_client_token, &p.ely_refresh_token, &p.ms_access_token,
        &p.ms_refresh_token, &p.ms_id_token, &p.mc_access_token})
    if (*token) out.insert(**token);
}

// The tokens of every account and of the active profile, as the program reads them back.
Tokens live_tokens() {
  Tokens out;
  const auto store = accounts::load_accounts_store();
  EXPECT_TRUE(store.has_value()) << store.error();
  if (store)
    for (const auto& entry : store->accounts) add_tokens_of(entry.profile, out);
  // The active profile is read as well as the list because it has a file and an item of its own;
  // value() throws if the read fails, which ends the test.
  add_tokens_of(accounts::get_profile().value(), out);
  return out;
}

// The answer to a password sign-in. Its id "abcd" becomes the account's ely_uuid, by which the
// removal step finds the entry again.
std::string password_answer(const std::string& access, const std::string& client) {
  return json{{"accessToken", access},
              {"clientToken", client},
              {"selectedProfile", {{"id", "abcd"}, {"name", "ElyName"}}}}
      .dump();
}

// The parameter is the name of a backend, so the same life of an account is run once for each
// backend that is instantiated at the end.
class TokensAtRest : public ::testing::TestWithParam<std::string_view> {
 protected:
  void SetUp() override {
    if (GetParam() == credentials::SECRET_SERVICE) {
      const char* bus = std::getenv("QUARNEL_TEST_DBUS_ADDRESS");
      if (!bus) GTEST_SKIP() << "needs a session bus with a Secret Service";
      // Set here and not earlier because `home`, built before SetUp runs, clears the session's
      // variables.
      setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
    }
    // A string_view need not end in a null character, hence the copy for setenv.
    setenv("QUARNEL_CREDENTIAL_STORE", std::string(GetParam()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUARNEL_CREDENTIAL_STORE");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  Tokens stored_tokens() const {
    const fs::path folder = home.launcher_dir() / "credentials";
    return tokens_in(GetParam() == credentials::SECRET_SERVICE ? keyring_items(folder)
                                                               : file_items(folder));
  }
  fakes::IsolatedHome home;
};

TEST_P(TokensAtRest, TheStoreHoldsExactlyTheLiveAccountsCurrentTokens) {
  fakes::LauncherApiFake ely;
  fakes::MicrosoftServicesFake microsoft;
  fakes::RecordingAppHandle app;
  // Replies are given out in order: the first serves the opening sign-in, the second the sign-in
  // near the end, so their differing tokens show which sign-in a stored value came from. The token
  // path works the same way, first for the browser sign-in and then for the renewal.
  ely.server.on("POST", "/auth/authenticate",
                {Reply::ok(password_answer("ely-access-1", "client-1")),
                 Reply::ok(password_answer("ely-access-4", "client-2"))});
  ely.server.on("POST", fakes::LauncherApiFake::TOKEN_PATH,
                {fakes::LauncherApiFake::token_reply("ely-access-2", "ely-refresh-2"),
                 fakes::LauncherApiFake::token_reply("ely-access-3", "ely-refresh-3")});
  ely.server.on_get("/api/account/v1/info",
                    {Reply::ok(R"({"id": 7, "uuid": "abcd", "username": "ElyName"})")});
  ely.server.on("POST", "/auth/validate", {Reply::status_only(401)});
  ely.server.on("POST", "/auth/invalidate", {Reply::status_only(204)});
  microsoft.server.on("POST", fakes::MicrosoftServicesFake::TOKEN_PATH,
                      {fakes::MicrosoftServicesFake::token_reply("ms-access", "ms-refresh")});

  using Run = std::function<std::expected<void, std::string>()>;
  // `tokens` is the whole content expected after the step, not what the step adds; a superseded
  // token that stays behind fails it as much as a lost one.
  struct Step {
    const char* name;
    Run run;
    Tokens tokens;
  };
  // Each step starts from the accounts the one before left, so they cannot be reordered or run
  // alone. client-1 outlives the browser sign-in and the renewal, as those replace the access and
  // refresh tokens of the same account.
  const Step steps[] = {
      {"Ely.by password sign-in",
       [] { return services::auth::ely::ely_login_with_password("user", "pw", std::nullopt); },
       {"ely-access-1", "client-1"}},
      {"Ely.by browser sign-in of the same account",
       [&] {
         // The callback is handed the same state "S", which has to be on record before it arrives.
         services::auth::ely::store_oauth_state("S");
         return services::auth::ely::handle_oauth_callback_internal(app, "code", "S");
       },
       {"ely-access-2", "ely-refresh-2", "client-1"}},
      {"Ely.by renewal",
       [] { return services::auth::ely::refresh_ely_session(); },
       {"ely-access-3", "ely-refresh-3", "client-1"}},
      {"an offline account, then a Microsoft sign-in into it",
       [&]() -> std::expected<void, std::string> {
         // The new offline account becomes the active one and receives the Microsoft tokens. The
         // Ely.by account is no longer active but still listed, so its three tokens must stay.
         TRY(accounts::add_launcher_account("Steve"));
         return services::auth::microsoft::handle_callback_internal(app, "code", "verifier");
       },
       {"ely-access-3", "ely-refresh-3", "client-1", "ms-access", "ms-refresh", "mc-token"}},
      {"removal of the Ely.by account",
       []() -> std::expected<void, std::string> {
         for (const auto& entry : TRY(accounts::load_accounts_store()).accounts)
           if (entry.profile.ely_uuid == "abcd") return accounts::remove_launcher_account(entry.id);
         // Without this a missing entry would pass for a removal.
         return std::unexpected(std::string("no Ely.by entry"));
       },
       {"ms-access", "ms-refresh", "mc-token"}},
      {"Microsoft sign-out", [] { return services::auth::microsoft::ms_logout(); }, {}},
      {"Ely.by password sign-in again",
       [] { return services::auth::ely::ely_login_with_password("user", "pw", std::nullopt); },
       {"ely-access-4", "client-2"}},
      {"Ely.by sign-out", [] { return services::auth::ely::ely_logout(); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const auto done = step.run();
    // Stops at the first failed step, because the later ones would report differences that only
    // follow from it.
    ASSERT_TRUE(done.has_value()) << done.error();
    // Two independent views must agree with the expectation: what lies in the backend, and what
    // the program reads back. The first catches leftovers, the second losses.
    EXPECT_EQ(stored_tokens(), step.tokens);
    EXPECT_EQ(live_tokens(), step.tokens);
  }
  // Shows that the chosen backend was really the one used and recorded.
  EXPECT_EQ(fakes::read_file(home.launcher_dir() / "credentials/backend"),
            std::string(GetParam()) + "\n");
}

// The items of one backend, whichever the environment chooses.
Items backend_items(std::string_view backend, const fs::path& folder) {
  // The file can be read whatever the environment says, but keyring_items opens the store through
  // the variable, so that is switched for the length of the call.
  if (backend == credentials::FILE_BACKEND) return file_items(folder);
  const char* chosen = std::getenv("QUARNEL_CREDENTIAL_STORE");
  // Copied, since the pointer from getenv may no longer be valid after setenv. An empty value is
  // treated as unset when it is put back.
  const std::string before = chosen ? chosen : "";
  setenv("QUARNEL_CREDENTIAL_STORE", std::string(credentials::SECRET_SERVICE).c_str(), 1);
  Items items = keyring_items(folder);
  if (before.empty())
    unsetenv("QUARNEL_CREDENTIAL_STORE");
  else
    setenv("QUARNEL_CREDENTIAL_STORE", before.c_str(), 1);
  return items;
}

// On the keyring's bus (run by the CTest entry credential_store.secret_service): once a changed
// choice of backend is recorded, the start-up clean-up leaves no token in the other one.
TEST(CredentialBackendChange, TheStartUpCleanUpEmptiesTheBackendNoLongerRecorded) {
  const char* bus = std::getenv("QUARNEL_TEST_DBUS_ADDRESS");
  if (!bus) GTEST_SKIP() << "needs a session bus with a Secret Service";
  fakes::IsolatedHome home;  // before the bus: it clears the session's variables
  setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);
  const fs::path folder = home.launcher_dir() / "credentials";
  // Leaves tokens of both kinds, an account's and the platform session's, with the backend's name
  // in their text so that a later check can tell which sign-in wrote them.
  auto sign_in = [](const std::string& token) {
    Profile p;
    p.nickname = "n";
    p.ely_uuid = "e";
    p.ely_access_token = token;
    ASSERT_TRUE(accounts::save_full_profile(p).has_value());
    ASSERT_TRUE(accounts::write_platform_tokens("api-" + token, "api-refresh-" + token));
  };
  // The order matters: the first round ends with the file backend recorded, which is where the
  // second round starts.
  const std::pair<std::string_view, std::string_view> changes[] = {
      {credentials::SECRET_SERVICE, credentials::FILE_BACKEND},
      {credentials::FILE_BACKEND, credentials::SECRET_SERVICE}};
  for (const auto& [from, to] : changes) {
    SCOPED_TRACE(std::string(from) + " to " + std::string(to));
    setenv("QUARNEL_CREDENTIAL_STORE", std::string(from).c_str(), 1);
    sign_in("in-" + std::string(from));
    // Kept whole for the comparison after the first clean-up, which must change neither names nor
    // secrets.
    const Items old_items = backend_items(from, folder);
    ASSERT_EQ(old_items.size(), 4u);  // both files' items and the platform session's two

    // Chosen, but not yet recorded: the recorded backend keeps what it holds.
    setenv("QUARNEL_CREDENTIAL_STORE", std::string(to).c_str(), 1);
    // The environment now names the new backend while the record still names the old one, and the
    // clean-up must go by the record.
    ASSERT_TRUE(accounts::remove_unreferenced_tokens().has_value());
    EXPECT_EQ(backend_items(from, folder), old_items);

    // Recorded: the backend left behind is noted, and emptied at the next start.
    sign_in("in-" + std::string(to));
    // The first line is the backend in use, the second the one still to be emptied; the clean-up
    // below drops the second line once that is done.
    EXPECT_EQ(fakes::read_file(folder / "backend"),
              std::string(to) + "\n" + std::string(from) + "\n");
    ASSERT_TRUE(accounts::remove_unreferenced_tokens().has_value());
    EXPECT_EQ(backend_items(from, folder), Items{});
    EXPECT_EQ(fakes::read_file(folder / "backend"), std::string(to) + "\n");
    // The clean-up must empty the old backend without touching the new one. If the item were
    // absent, operator[] would give an empty string and the search would fail the check.
    EXPECT_NE(backend_items(to, folder)["profile.json"].find("in-" + std::string(to)),
              std::string::npos);
    EXPECT_EQ(accounts::read_platform_tokens().value().access_token, "api-in-" + std::string(to));
    unsetenv("QUARNEL_CREDENTIAL_STORE");
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Separate prefixes let a test filter pick the keyring cases, which skip themselves where no bus
// is given.
INSTANTIATE_TEST_SUITE_P(File, TokensAtRest, ::testing::Values(credentials::FILE_BACKEND));
INSTANTIATE_TEST_SUITE_P(OnTheKeyring, TokensAtRest,
                         ::testing::Values(credentials::SECRET_SERVICE));

}  // namespace
