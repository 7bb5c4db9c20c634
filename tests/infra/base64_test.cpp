/*
 * Pins Base64 encoding by round trips and two known texts, and decoding by the exact refusal given
 * for each kind of malformed text.
 */
#include "infra/base64.hpp"

#include <gtest/gtest.h>

namespace {

using infra::base64::decode;
using infra::base64::encode;

TEST(Base64, RoundTripsEveryRemainderAndEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Sizes 0 to 5 meet every remainder of division by 3, hence every padding; 256 takes in all byte
  // values.
  for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 256u}) {
    SCOPED_TRACE(size);
    const std::string bytes = all.substr(0, size);
    EXPECT_EQ(decode(encode(bytes)), bytes);
  }
  EXPECT_EQ(encode("hi?"), "aGk/");
  EXPECT_EQ(encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RefusesEveryTextThatIsNotCanonical) {
  // In "aGl=" the symbol l is 37, binary 100101; three symbols carry 18 bits for two bytes, so the
  // last two, here 01, have to be zero.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"aGk", "invalid length 3 (not a multiple of 4)"},
      {"aGl=", "invalid last symbol 'l' at offset 2 (its unused bits are not zero)"},
      {"aR==", "invalid last symbol 'R' at offset 1 (its unused bits are not zero)"},
      {"a===", "invalid symbol '=' at offset 1"},
      {"====", "invalid symbol '=' at offset 0"},
      {"aG=k", "invalid symbol '=' at offset 2"},
      {"aG k", "invalid symbol ' ' at offset 2"},
      {"aGk\n", "invalid symbol byte 10 at offset 3"},
      {"aGk_", "invalid symbol '_' at offset 3"},  // the URL alphabet is not accepted
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode(text), std::unexpected(message));
  }
}

}  // namespace
