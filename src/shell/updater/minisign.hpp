#pragma once
// Minisign signatures, as the release packages carry them: Ed25519 over the file (legacy "Ed")
// or over its BLAKE2b-512 digest ("ED"), plus a global signature over the signature and its
// trusted comment, so the comment cannot be changed either.
#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace shell::updater::minisign {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, 64> global_signature{};
};

// The public key file ("untrusted comment: …" then the key line), given as Base64 of the file.
std::expected<PublicKey, std::string> read_public_key(std::string_view file_base64);

// The signature file (four lines), given as Base64 of the file.
std::expected<Signature, std::string> read_signature(std::string_view file_base64);

// The key id as minisign prints it: 16 upper-case hexadecimal digits.
std::string key_id_text(const std::array<unsigned char, 8>& key_id);

// Succeeds only when the signature was made by `key` over the file's contents and the trusted
// comment is the signed one; the error says which check failed, or that the file cannot be
// read. The file is read in blocks for a prehashed signature and mapped whole for a legacy one,
// never copied into memory.
std::expected<void, std::string> verify_file(const std::filesystem::path& file,
                                             const PublicKey& key, const Signature& signature);

}  // namespace shell::updater::minisign
