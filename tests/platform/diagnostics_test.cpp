#include "platform/diagnostics.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "fakes/memory_credentials.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/credential_store.hpp"

namespace {

namespace diagnostics = platform::diagnostics;

class Diagnostics : public ::testing::Test {
 protected:
  // The tests run routed as the program does (tests/support/routed_standard_error.cpp).
  void SetUp() override { diagnostics::forget_secrets_for_tests(); }
  void TearDown() override { diagnostics::forget_secrets_for_tests(); }
};

TEST_F(Diagnostics, EveryWriterOfStandardErrorHasEverySecretMasked) {
  diagnostics::keep_secret("EwA/token+part=");
  diagnostics::keep_secret("EwA/token+part=-longer");  // a secret holding another: masked whole
  testing::internal::CaptureStderr();
  std::cerr << "[MsAuth] raw "
            << "EwA/token+part="
            << " in pieces\n";
  std::fprintf(stderr, "[Launch] form code=%s&x=1\n", "EwA%2Ftoken%2Bpart%3D");
  std::clog << "[Skins] json {\"t\":\"EwA\\/token+part=\"} longer EwA/token+part=-longer"
            << std::endl;
  std::thread([] { std::cerr << "[Worker] EwA/token+part= from a thread\n"; }).join();
  diagnostics::write("[Direct] EwA/token+part=\n");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[MsAuth] raw <redacted> in pieces\n"
            "[Launch] form code=<redacted>&x=1\n"
            "[Skins] json {\"t\":\"<redacted>\"} longer <redacted>\n"
            "[Worker] <redacted> from a thread\n"
            "[Direct] <redacted>\n");
}

// A password may be a few letters: it is masked by value wherever it stands, inside other
// words too, and a short secret that is part of the mask's own word leaves the mask whole.
TEST_F(Diagnostics, ASecretOfAnyLengthIsMaskedWhereverItStands) {
  const struct {
    const char* secret;
    const char* line;
    const char* shown;
  } cases[] = {
      {"pw1", "[Ely] login pw1 refused", "[Ely] login <redacted> refused"},
      {"pw1", "pw1pw1/pw1", "<redacted><redacted>/<redacted>"},
      {"hunter2", "password=hunter2&x", "password=<redacted>&x"},
      {"a/b", "json \"a\\/b\" form a%2Fb", "json \"<redacted>\" form <redacted>"},
      {"x", "tax", "ta<redacted>"},
      {"red", "red", "<redacted>"},
      {"<", "<", "<redacted>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secret);
    diagnostics::forget_secrets_for_tests();
    diagnostics::keep_secret(c.secret);
    EXPECT_EQ(diagnostics::masked(c.line), c.shown);
    testing::internal::CaptureStderr();
    std::cerr << c.line << "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.shown) + "\n");
  }
  diagnostics::keep_secret("");
  EXPECT_EQ(diagnostics::masked("nothing empty is a secret"), "nothing empty is a secret");
}

// The stream's line buffer writes a line longer than itself in pieces; a secret that one of its
// cuts falls into is masked whole, whichever of its bytes the cut leaves on either side.
TEST_F(Diagnostics, ASecretAcrossTheLineBuffersCutIsMasked) {
  const std::string secret = "EwA-secret-token-0123456789";
  diagnostics::keep_secret(secret);
  diagnostics::keep_secret("pw");
  constexpr std::size_t buffer = 64 * 1024;
  for (const std::size_t before : {std::size_t{1}, std::size_t{13}, secret.size() - 1}) {
    SCOPED_TRACE(before);
    // The cut falls after `before` bytes of the secret.
    const std::string lead(buffer - before, '.');
    testing::internal::CaptureStderr();
    std::cerr << lead << secret << " then pw and p"
              << "w\n";
    std::fprintf(stderr, "%s%s tail\n", lead.c_str(), secret.c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              lead + "<redacted> then <redacted> and <redacted>\n" + lead + "<redacted> tail\n");
  }
  // Nothing is held back from a piece whose end cannot begin a secret.
  testing::internal::CaptureStderr();
  std::cerr << std::string(buffer + 10, '.') << std::flush;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(buffer + 10, '.'));
}

TEST_F(Diagnostics, WhatTheCredentialStoreHoldsIsASecretOnceReadOrWritten) {
  auto memory = std::make_shared<fakes::MemoryCredentialStore>();
  platform::credentials::set_store_override(memory);
  fakes::TempDir folder;
  // Left by an earlier run: a vault item of several tokens, and a platform token on its own.
  ASSERT_TRUE(memory->write(
      "profile",
      R"({"ms_refresh_token":"M.R3_BAY.refresh-1","mc_access_token":"eyJmc.access-2"})"));
  ASSERT_TRUE(memory->write("api_access_token_v1", "platform-access-3"));
  const std::string line = "M.R3_BAY.refresh-1 eyJmc.access-2 platform-access-3 ms_refresh_token";
  EXPECT_EQ(diagnostics::masked(line), line);

  auto store = platform::credentials::open_store(folder.path()).value();
  ASSERT_TRUE(store->read("profile").has_value());
  ASSERT_TRUE(store->read("api_access_token_v1").has_value());
  EXPECT_EQ(diagnostics::masked(line), "<redacted> <redacted> <redacted> ms_refresh_token");

  ASSERT_TRUE(store->write("api_refresh_token_v1", "platform-refresh-4"));
  EXPECT_EQ(diagnostics::masked("renewal with platform-refresh-4"), "renewal with <redacted>");
  platform::credentials::set_store_override(nullptr);
}

TEST_F(Diagnostics, TheOldestSecretIsForgottenPastTheBound) {
  for (std::size_t i = 0; i <= diagnostics::MAX_SECRETS; ++i)
    diagnostics::keep_secret("secret-number-" + std::to_string(i));
  EXPECT_EQ(diagnostics::masked("secret-number-0."), "secret-number-0.");
  EXPECT_EQ(diagnostics::masked("secret-number-1."), "<redacted>.");
  EXPECT_EQ(diagnostics::masked("secret-number-512."), "<redacted>.");
}

}  // namespace
