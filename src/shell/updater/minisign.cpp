/*
 * Checks a package file against a minisign public key and signature, both handed over as Base64 of
 * the whole minisign file. The two readers undo that outer Base64, split the text into lines and
 * decode the key or signature line into fixed-size arrays, refusing a wrong length or algorithm
 * tag. Verification then compares key ids, picks the signed message (the file's digest or its
 * mapped bytes) and tests the signature over it, then the global signature that covers the trusted
 * comment. Failures come back as error text, and nothing is kept between calls.
 */
#include "shell/updater/minisign.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "infra/base64.hpp"
#include "infra/digest.hpp"
#include "infra/temp_file.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unique_fd.hpp"

namespace shell::updater::minisign {
namespace {

constexpr std::string_view UNTRUSTED = "untrusted comment:";
constexpr std::string_view TRUSTED = "trusted comment: ";

// The views point into `text`, so the caller keeps the decoded string alive while it uses them. A
// final newline adds no empty line: "a\nb\n" gives "a" and "b", while "a\n\nb" gives three lines,
// the middle one empty.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Serves both layers of Base64, the file as a whole and the single lines in it; `what` names the
// layer in the error.
std::expected<std::string, std::string> decode(std::string_view base64, std::string_view what) {
  auto bytes = infra::base64::decode(infra::text::trim(base64));
  if (!bytes) return std::unexpected(std::string(what) + " is not Base64: " + bytes.error());
  return std::move(*bytes);
}

// Reads exactly N bytes without looking at the length of `bytes`, so callers check the decoded
// size first.
template <std::size_t N>
void copy_bytes(std::array<unsigned char, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Gives false both for a signature that does not match and for an OpenSSL object that could not be
// set up, so a failed setup never passes as verified.
bool ed25519_verify(const std::array<unsigned char, 32>& key, std::string_view message,
                    const std::array<unsigned char, 64>& signature) {
  std::unique_ptr<EVP_PKEY, KeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // Ed25519 does its own hashing, so OpenSSL wants no digest named here and takes the message in
  // one call instead of piece by piece. That is why a signature over the file itself needs the
  // file as one view.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

// The file's bytes as one view over a read-only mapping, for a signature over the whole file.
class MappedFile {
 public:
  static std::expected<MappedFile, std::string> of(int fd) {
    struct ::stat st {};
    if (::fstat(fd, &st) != 0)
      return std::unexpected("reading the package: " + infra::system_text(errno));
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file becomes a null mapping, which bytes() turns
    // into an empty view.
    if (size == 0) return MappedFile(nullptr, 0);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED)
      return std::unexpected("reading the package: " + infra::system_text(errno));
    return MappedFile(data, size);
  }
  // The source is left with a null pointer, so only one of the two objects unmaps the pages.
  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(other.size_) {}
  MappedFile& operator=(MappedFile&&) = delete;
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  std::string_view bytes() const {
    return data_ ? std::string_view(static_cast<const char*>(data_), size_) : std::string_view();
  }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  void* data_;
  std::size_t size_;
};

}  // namespace

// Two decodings are needed: the outer one gives the text of the key file, the inner one the bytes
// of its second line.
std::expected<PublicKey, std::string> read_public_key(std::string_view file_base64) {
  auto file = TRY(decode(file_base64, "the public key"));
  const auto lines = lines_of(file);
  if (lines.size() < 2 || !lines[0].starts_with(UNTRUSTED))
    return std::unexpected(std::string("the public key is not a minisign key file"));
  auto raw = TRY(decode(lines[1], "the public key line"));
  // The line holds a 2-byte tag, an 8-byte key id and a 32-byte key: 2 + 8 + 32 = 42. The check
  // also covers the fixed offsets copied below.
  if (raw.size() != 42 || !raw.starts_with("Ed"))
    return std::unexpected(std::string("the public key is not an Ed25519 minisign key"));
  PublicKey key;
  copy_bytes(key.key_id, std::string_view(raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(raw).substr(10, 32));
  return key;
}

std::expected<Signature, std::string> read_signature(std::string_view file_base64) {
  auto file = TRY(decode(file_base64, "the signature"));
  const auto lines = lines_of(file);
  // Expected order: untrusted comment, signature line, trusted comment, global signature. Lines
  // after the fourth are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(UNTRUSTED) || !lines[2].starts_with(TRUSTED))
    return std::unexpected(std::string("the signature is not a minisign signature file"));
  auto raw = TRY(decode(lines[1], "the signature line"));
  // Here the layout is tag, key id and signature: 2 + 8 + 64 = 74 bytes.
  if (raw.size() != 74 || (!raw.starts_with("Ed") && !raw.starts_with("ED")))
    return std::unexpected(std::string("the signature is not an Ed25519 minisign signature"));
  auto global = TRY(decode(lines[3], "the trusted comment's signature"));
  if (global.size() != 64)
    return std::unexpected(std::string("the trusted comment's signature has the wrong size"));
  Signature sig;
  // The case of the tag's second letter alone tells whether the digest or the file itself was
  // signed.
  sig.prehashed = raw.starts_with("ED");
  copy_bytes(sig.key_id, std::string_view(raw).substr(2, 8));
  copy_bytes(sig.signature, std::string_view(raw).substr(10, 64));
  // Kept without its prefix and line ending, because the global signature is computed over exactly
  // this text.
  sig.trusted_comment = std::string(lines[2].substr(TRUSTED.size()));
  copy_bytes(sig.global_signature, global);
  return sig;
}

std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
  // minisign stores the id little-endian and prints it as a number.
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string out;
  // Goes from the last byte to the first, high half of each byte before the low: bytes 01 02 03 04
  // 05 06 07 08 print as 0807060504030201.
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
    out += DIGITS[*it >> 4];
    out += DIGITS[*it & 0xF];
  }
  return out;
}

namespace {

// The signed message (the file, or its digest for a prehashed signature) against both
// signatures.
std::expected<void, std::string> verify_message(std::string_view message, const PublicKey& key,
                                                const Signature& signature) {
  if (!ed25519_verify(key.key, message, signature.signature))
    return std::unexpected(std::string("the signature does not match the package"));
  // The global signature's message is the 64 raw signature bytes followed directly by the comment.
  // The length is passed explicitly because the signature may contain zero bytes, which would
  // otherwise cut the string short.
  std::string global(reinterpret_cast<const char*>(signature.signature.data()),
                     signature.signature.size());
  global += signature.trusted_comment;
  if (!ed25519_verify(key.key, global, signature.global_signature))
    return std::unexpected(std::string("the trusted comment's signature does not match"));
  return {};
}

// The id only tells which key was used, so a mismatch can be named clearly; the proof is left to
// verify_message.
std::expected<void, std::string> check_key(const PublicKey& key, const Signature& signature) {
  if (signature.key_id != key.key_id)
    return std::unexpected("the signature was made with key " + key_id_text(signature.key_id) +
                           ", not with the trusted key " + key_id_text(key.key_id));
  return {};
}

}  // namespace

std::expected<void, std::string> verify_file(const std::filesystem::path& file,
                                             const PublicKey& key, const Signature& signature) {
  // Done before the file is opened, so a signature from another key costs no reading of the
  // package.
  if (auto same = check_key(key, signature); !same) return same;
  if (signature.prehashed) {
    auto digest = infra::digest::of_file(file, infra::digest::Algorithm::blake2b512);
    if (!digest) return std::unexpected("reading the package: " + digest.error());
    return verify_message(*digest, key, signature);
  }
  infra::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected("reading the package: " + infra::system_text(errno));
  // `mapped` has to outlive the call below, which reads the file through its view.
  auto mapped = TRY(MappedFile::of(fd.get()));
  return verify_message(mapped.bytes(), key, signature);
}

}  // namespace shell::updater::minisign
