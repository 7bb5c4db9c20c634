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
  diagnostics::keep_secret("short");                   // too short to be told from a word
  testing::internal::CaptureStderr();
  std::cerr << "[MsAuth] raw "
            << "EwA/token+part="
            << " in pieces\n";
  std::fprintf(stderr, "[Launch] form code=%s&x=1\n", "EwA%2Ftoken%2Bpart%3D");
  std::clog << "[Skins] json {\"t\":\"EwA\\/token+part=\"} longer EwA/token+part=-longer"
            << std::endl;
  std::thread([] { std::cerr << "[Worker] short stays short\n"; }).join();
  diagnostics::write("[Direct] EwA/token+part=\n");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[MsAuth] raw <redacted> in pieces\n"
            "[Launch] form code=<redacted>&x=1\n"
            "[Skins] json {\"t\":\"<redacted>\"} longer <redacted>\n"
            "[Worker] short stays short\n"
            "[Direct] <redacted>\n");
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
