#pragma once
// Update releases for tests: minisign key pairs and signatures made by Debian's minisign, gzip
// tar packages, release manifests, and the two release endpoints on loopback (the repository's
// latest-release download and the API server's "/releases/latest.json"), which also serve the
// packages.
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"

namespace fakes {

// A key pair without a password in a folder of its own.
class MinisignKey {
 public:
  explicit MinisignKey(const std::filesystem::path& folder);
  // Base64 of the public key file, the form the updater keeps its key in.
  std::string public_key_base64() const;
  // Base64 of the signature file of `file`; prehashed (BLAKE2b-512) unless `legacy`.
  std::string sign_base64(const std::filesystem::path& file,
                          const std::string& trusted_comment = "timestamp:1700000000",
                          bool legacy = false) const;

 private:
  std::filesystem::path folder_;
};

struct PackageEntry {
  enum class Kind { file, folder, symlink, hardlink };
  std::string name;
  // The file's bytes, the symbolic link's target, or the bytes a hard link carries.
  std::string contents{};
  int mode = 0644;
  Kind kind = Kind::file;
  std::string link_to{};  // a hard link's target
};

// A gzip tar of the entries, in order.
std::string tar_gz(const std::vector<PackageEntry>& entries);
// A gzip tar of every file and folder under `folder`, named relative to it, modes kept.
std::string tar_gz_of_folder(const std::filesystem::path& folder);

// The manifest text of one release with its linux-x86_64 package.
std::string release_manifest(const std::string& version, const std::string& url,
                             const std::string& signature_base64,
                             const std::string& notes = "Release notes");

class ReleaseEndpointsFake {
 public:
  static constexpr const char* REPOSITORY_PATH = "/releases/latest/download/latest.json";
  static constexpr const char* API_PATH = "/releases/latest.json";

  // The value of QUARNEL_UPDATER_URL and of PLATFORM_API_BASE_URL that reach these two.
  std::string updater_url() const { return repository.url(REPOSITORY_PATH); }
  std::string api_base() const { return api.base_url(); }

  // Serves `package` at "/download/<name>" of the repository; its address.
  std::string serve_package(const std::string& name, const std::string& package);
  // The manifest both endpoints answer.
  void serve_manifest(const std::string& manifest);

  FakeServer repository;
  FakeServer api;
};

}  // namespace fakes
