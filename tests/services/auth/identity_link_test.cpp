// The identity link sent from the native side: the active account's own token goes to the
// launcher's API server with the platform session's token, and the page gets the answer only.
#include "services/auth/identity_link.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/launcher_api_fake.hpp"
#include "fakes/memory_credentials.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/platform_tokens.hpp"

namespace {

using fakes::Reply;
using models::launcher_account::Profile;
namespace accounts = services::game::accounts;

// The accounts, the platform tokens and the server's request list start afresh for each test,
// which lets a test read the last request or a total count as its own.
class IdentityLink : public ::testing::Test {
 protected:
  fakes::IsolatedHome home;
  fakes::UseMemoryCredentials credentials;
  fakes::LauncherApiFake api;
};

TEST_F(IdentityLink, SendsTheActiveAccountsIdentityAndTokenAndHandsBackTheAnswer) {
  Profile p;
  p.nickname = "n";
  // Blanks, dashes and capitals are there to be cleaned up: " ABCD-1234-ef " has to be sent as
  // "abcd1234ef".
  p.ely_uuid = " ABCD-1234-ef ";
  p.ely_username = " Steve_Ely ";
  p.ely_access_token = " ely-secret ";
  p.ely_client_token = " client ";
  ASSERT_TRUE(accounts::save_full_profile(p).has_value());
  ASSERT_TRUE(accounts::write_platform_tokens("platform-access", "platform-refresh"));
  // A refusal is used on purpose, to show that the server's own status and body come back
  // unchanged.
  api.server.on("POST", "/identities/link",
                {Reply::status_only(409, R"({"error":"Identity already linked"})")});

  const auto answer = services::auth::link_platform_identity("ely");
  // A 409 still counts as an answer. The error side is for links that are stopped before a request
  // goes out, as in the next test.
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->status, 409);
  EXPECT_EQ(answer->body, R"({"error":"Identity already linked"})");
  const auto sent = api.server.requests().back();
  EXPECT_EQ(sent.header("Authorization"), "Bearer platform-access");
  // The name and tokens lose their outer blanks but keep their case, unlike the identifier. The
  // text is compared exactly, so the key order counts as well.
  EXPECT_EQ(sent.body,
            R"({"provider":"ely","provider_uuid":"abcd1234ef","provider_username":"Steve_Ely",)"
            R"("provider_access_token":"ely-secret","provider_client_token":"client"})");

  // A Minecraft identity sends no client token, and a missing name goes as null.
  p.mc_uuid = "0123-ABCD";
  // The profile p still holds an Ely.by name and client token, so the nulls expected below show
  // that neither is borrowed for the Minecraft identity.
  p.mc_access_token = "mc-secret";
  p.ely_uuid.reset();
  ASSERT_TRUE(accounts::save_full_profile(p).has_value());
  api.server.on("POST", "/identities/link", {Reply::status_only(204)});
  // An answer without a body is passed on like any other; 204 is not turned into an error.
  EXPECT_EQ(services::auth::link_platform_identity("minecraft").value().status, 204);
  EXPECT_EQ(api.server.requests().back().body,
            R"({"provider":"minecraft","provider_uuid":"0123abcd","provider_username":null,)"
            R"("provider_access_token":"mc-secret","provider_client_token":null})");
}

TEST_F(IdentityLink, NothingIsSentWithoutTheIdentityItsTokenOrAPlatformSession) {
  struct Case {
    const char* name;
    std::string provider;
    Profile profile;
    bool platform_session;
    std::string message;
  };
  // Serves two cases: it has no Minecraft identity at all, and it has an Ely.by identity whose
  // token cannot be used.
  Profile ely_without_token;
  ely_without_token.ely_uuid = "e1";
  // A token made of blanks is treated as missing, because values are trimmed before use.
  ely_without_token.ely_access_token = "  ";
  Profile minecraft;
  minecraft.mc_uuid = "m1";
  minecraft.mc_access_token = "mc";
  // Each case lacks one thing. The unknown provider comes with a full Minecraft identity and a
  // platform session, so the provider name alone must cause the refusal.
  const Case cases[] = {
      {"no Minecraft identity", "minecraft", ely_without_token, true,
       "Войдите через Microsoft, затем привяжите аккаунт снова."},
      {"a blank Ely.by token", "ely", ely_without_token, true,
       "Войдите через Ely.by, затем привяжите аккаунт снова."},
      {"no platform session", "minecraft", minecraft, false, "Войдите в аккаунт Quarnel."},
      {"an unknown provider", "discord", minecraft, true, "Неизвестный способ входа: discord"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(accounts::save_full_profile(c.profile).has_value());
    // Platform tokens stay in the credential store between passes, so each pass writes or removes
    // them explicitly rather than relying on the order of the cases.
    const auto session = c.platform_session ? accounts::write_platform_tokens("a", "r")
                                            : accounts::remove_platform_tokens();
    ASSERT_TRUE(session.has_value());
    const auto answer = services::auth::link_platform_identity(c.provider);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), c.message);
  }
  // Counted once after the loop, so a request sent in any of the passes would show up here.
  EXPECT_EQ(api.server.count("POST", "/identities/link"), 0u);
}

}  // namespace
