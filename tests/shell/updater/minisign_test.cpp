/*
 * Checks that a package file is accepted only with a minisign signature made by the expected key
 * over exactly its bytes. The fixture makes two real keys and signs files with them; verify() then
 * takes the base64 texts through read_public_key, read_signature and verify_file, and returns the
 * first error. Most tests change one input at a time and compare the message, which shows which of
 * the checks refused it.
 */
#include "shell/updater/minisign.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "fakes/update_release_fake.hpp"
#include "infra/base64.hpp"
#include "infra/text.hpp"
#include "shell/config.hpp"

namespace {

namespace minisign = shell::updater::minisign;

// Two keys of the same kind, one that signs and one that did not, and fixed sample bytes. The
// length 25 is given explicitly (13 + 1 + 11) because the text contains a zero byte, at which a
// plain literal would end.
class UpdaterMinisign : public ::testing::Test {
 protected:
  fakes::TempDir dir;
  fakes::MinisignKey key{dir / "key"};
  fakes::MinisignKey other{dir / "other"};
  const std::string data = std::string("package bytes\0with a zero", 25);

  // Writes the untouched bytes to be signed. verify() uses another file name, so changed bytes
  // never overwrite what was signed.
  std::filesystem::path data_file() {
    const auto file = dir / "package.tar.gz";
    fakes::write_file(file, data);
    return file;
  }

  // The bytes as the file that is verified.
  std::expected<void, std::string> verify(std::string_view bytes, const std::string& key_b64,
                                          const std::string& signature_b64) {
    // An unreadable key or signature comes back as an error just like a failed verification, so
    // tests have to compare the message to know which step refused.
    auto k = minisign::read_public_key(key_b64);
    if (!k) return std::unexpected(k.error());
    auto s = minisign::read_signature(signature_b64);
    if (!s) return std::unexpected(s.error());
    const auto file = dir / "verified.tar.gz";
    fakes::write_file(file, std::string(bytes));
    return minisign::verify_file(file, *k, *s);
  }
};

// Minisign signs either a hash of the file or, in its older form, the file itself. The parsed
// signature has to say which, as the verification must treat the bytes the same way.
TEST_F(UpdaterMinisign, AcceptsPrehashedAndLegacySignaturesOfTheKey) {
  const auto file = data_file();
  const auto prehashed = key.sign_base64(file);
  EXPECT_TRUE(minisign::read_signature(prehashed)->prehashed);
  EXPECT_TRUE(verify(data, key.public_key_base64(), prehashed))
      << verify(data, key.public_key_base64(), prehashed).error();
  const auto legacy = key.sign_base64(file, "timestamp:1", true);
  EXPECT_FALSE(minisign::read_signature(legacy)->prehashed);
  EXPECT_TRUE(verify(data, key.public_key_base64(), legacy));
}

TEST_F(UpdaterMinisign, RefusesAnotherKeyATamperedPackageAndATamperedComment) {
  const auto signature = key.sign_base64(data_file(), "timestamp:1700000000\tfile:quarnel.tar.gz");

  auto wrong_key = verify(data, other.public_key_base64(), signature);
  ASSERT_FALSE(wrong_key);
  EXPECT_NE(wrong_key.error().find("not with the trusted key"), std::string::npos)
      << wrong_key.error();

  std::string tampered = data;
  // Flips the lowest bit of the fourth byte, turning "k" into "j". The length stays the same, so
  // only the signature can notice it.
  tampered[3] ^= 1;
  auto changed = verify(tampered, key.public_key_base64(), signature);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "the signature does not match the package");

  // The same signature line with another trusted comment: the global signature no longer fits.
  std::string file = *infra::base64::decode(signature);
  // Edits the comment and leaves the package's own signature intact. The package therefore still
  // matches, and the refusal has to come from the second signature, which covers the comment; the
  // different error text below confirms that.
  file = infra::text::replace_all(file, "timestamp:1700000000", "timestamp:1800000000");
  auto comment = verify(data, key.public_key_base64(), infra::base64::encode(file));
  ASSERT_FALSE(comment);
  EXPECT_EQ(comment.error(), "the trusted comment's signature does not match");
}

TEST_F(UpdaterMinisign, AFileThatCannotBeReadIsNoPackage) {
  auto k = minisign::read_public_key(key.public_key_base64());
  auto s = minisign::read_signature(key.sign_base64(data_file()));
  ASSERT_TRUE(k && s);
  // The key and the signature are both good, so the error can come only from reading the file.
  auto missing = minisign::verify_file(dir / "absent.tar.gz", *k, *s);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("reading the package: ")) << missing.error();
  // An empty file is read (and refused by the signature), not taken for a failure to read it.
  EXPECT_EQ(verify("", key.public_key_base64(), key.sign_base64(data_file(), "t", true)).error(),
            "the signature does not match the package");
}

TEST_F(UpdaterMinisign, ReadsTheKeyIdThatTheKeyFileNames) {
  const std::string pub = *infra::base64::decode(key.public_key_base64());
  auto k = minisign::read_public_key(key.public_key_base64());
  ASSERT_TRUE(k);
  // "untrusted comment: minisign public key <ID>", the id as a number without leading zeros.
  const std::string named = pub.substr(pub.rfind(' ', pub.find('\n')) + 1,
                                       pub.find('\n') - pub.rfind(' ', pub.find('\n')) - 1);
  // Compares the two ids as numbers, because the text in the key file may lack leading zeros that
  // key_id_text writes. The size check below then fixes the padding: eight bytes as 16 hex digits.
  EXPECT_EQ(std::stoull(minisign::key_id_text(k->key_id), nullptr, 16),
            std::stoull(named, nullptr, 16))
      << pub;
  EXPECT_EQ(minisign::key_id_text(k->key_id).size(), 16u);
}

// Covers failures at successive steps of reading a key: the base64 itself, the missing comment
// line, and a key line too short to hold a key.
TEST(UpdaterMinisignFiles, MalformedFilesAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case keys[] = {
      {"not base64", "!!!"},
      {"no comment line",
       infra::base64::encode("RWT8WaMGNzQxzzR0anueDLFKIlKVAAZL3KWNXWjSmn2XV5eXKmALLiv9\n")},
      {"short key line", infra::base64::encode("untrusted comment: k\nRWT8WaMG\n")},
  };
  for (const auto& c : keys) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(minisign::read_public_key(c.text));
  }
  EXPECT_FALSE(minisign::read_signature(infra::base64::encode("untrusted comment: s\nRUT8\n")));
  // The built-in key of this build reads.
  EXPECT_TRUE(minisign::read_public_key(shell::config::updater().pubkey));
}

}  // namespace
