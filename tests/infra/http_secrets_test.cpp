/*
 * Sends requests through two clients to one fake server, then masks a single line holding the
 * values they carried, after a first test has fixed which field names count as credentials. The
 * remembered secrets live outside the clients, so the masking test clears them before and after
 * itself.
 */
#include "infra/http_secrets.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_server.hpp"
#include "platform/diagnostics.hpp"

namespace {

using fakes::Reply;
namespace diagnostics = platform::diagnostics;
constexpr auto SIGN_IN_ANSWER = infra::body_bounds::Whole::sign_in;

TEST(HttpSecrets, CredentialNames) {
  for (const char* name : {"code", "code_verifier", "client_secret", "refresh_token", "Token",
                           "accessToken", "UserTokens", "RpsTicket", "password", "identityToken"})
    EXPECT_TRUE(infra::http::is_credential_name(name)) << name;
  // Near misses: looking for "token" or "code" anywhere in a name would wrongly take token_type
  // and codes.
  for (const char* name : {"client_id", "grant_type", "token_type", "TokenType", "redirect_uri",
                           "uhs", "expires_in", "codes", "username"})
    EXPECT_FALSE(infra::http::is_credential_name(name)) << name;
}

// A sign-in client's requests and answers: what they carry under credential names is masked in
// every line from then on, and nothing else is.
TEST(HttpSecrets, ASignInClientKeepsWhatItsTrafficCarries) {
  diagnostics::forget_secrets_for_tests();
  fakes::FakeServer server;
  server.on(
      "POST", "/form",
      {Reply::ok(
          R"({"access_token":"answer-access-1","token_type":"Bearer","nested":{"refresh_token":["answer-refresh-2"]}})")});
  server.on("POST", "/json", {Reply::status_only(400, R"({"access_token":"refused-access-3"})")});
  auto plain = infra::http::Client::create({}).value();
  auto sign_in = infra::http::Client::create({.carries_credentials = true}).value();

  // This client was made without carries_credentials, so plain-code-0 stays readable in the masked
  // line.
  ASSERT_TRUE(plain.post_form(server.url("/form"), {{"code", "plain-code-0"}}, SIGN_IN_ANSWER));
  // The code travels encoded, as form+code+4%2F%C3%A9, yet the plain spelling is what must be
  // masked later.
  ASSERT_TRUE(sign_in.post_form(server.url("/form"),
                                {{"client_id", "public-client-id"},
                                 {"grant_type", "authorization_code"},
                                 {"code", "form code 4/é"},
                                 {"code_verifier", "form-verifier-5"}},
                                SIGN_IN_ANSWER));
  // Credentials are found at depth: RpsTicket inside an object, UserTokens as an array of strings.
  // Of the Authorization header only the part after the scheme is secret, so the word Bearer
  // survives.
  ASSERT_TRUE(sign_in.post_json(
      server.url("/json"),
      R"({"Properties":{"RpsTicket":"d=json-ticket-6"},"UserTokens":["json-user-7"]})",
      SIGN_IN_ANSWER, {{"Authorization", "Bearer header-bearer-8"}}));
  const std::string line =
      "plain-code-0 answer-access-1 answer-refresh-2 refused-access-3 form code 4/é "
      "form-verifier-5 d=json-ticket-6 json-user-7 header-bearer-8 public-client-id "
      "authorization_code Bearer";
  // refused-access-3 stays readable because it came in the body of a 400 answer, although the
  // values sent in that same request are masked.
  EXPECT_EQ(diagnostics::masked(line),
            "plain-code-0 <redacted> <redacted> refused-access-3 <redacted> <redacted> "
            "<redacted> <redacted> <redacted> public-client-id authorization_code Bearer");
  diagnostics::forget_secrets_for_tests();
}

}  // namespace
