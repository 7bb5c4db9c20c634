#pragma once
// The self-updater behind the page's updater operations: check the release endpoints in turn,
// download the offered package (with progress) and verify its signature, install it over the
// program folder. An offer lives until the next check replaces it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "infra/http.hpp"
#include "infra/retry.hpp"
#include "infra/temp_file.hpp"
#include "shell/updater/failure_steps.hpp"
#include "shell/updater/install.hpp"
#include "shell/updater/package_download.hpp"
#include "shell/updater/release_manifest.hpp"

namespace shell::updater {

// The page shows the release notes in a popup: longer notes are cut to this and end with "…".
inline constexpr std::size_t MAX_NOTES_BYTES = 16 * 1024;
// The package of the program folder (some dozen MiB gzipped, with debugging information too).
inline constexpr std::uint64_t MAX_PACKAGE_BYTES = infra::body_bounds::MAX_UPDATE_PACKAGE_BYTES;

struct UpdaterSettings {
  // Read at each check, so a variable changed meanwhile counts.
  std::function<std::vector<std::string>()> endpoints;
  std::string current_version;
  std::string public_key;  // Base64 of the minisign public key file
  // Where the program can replace itself, or why it cannot.
  std::expected<InstallLocation, std::string> location;
  // Where the user fetches a release by hand when the program cannot replace itself.
  std::string download_page;
  // A release endpoint that does not answer in this time is passed over for the next one,
  // rather than holding the check for the client's whole time-out.
  std::chrono::milliseconds manifest_timeout{std::chrono::seconds(30)};
  // Where a package is kept on disk between its download and its install.
  std::function<std::expected<std::filesystem::path, std::string>()> package_folder;
  // The pause before a broken package download is tried again.
  infra::retry::Sleeper retry_sleep = infra::retry::real_sleep;
};

struct Offer {
  int rid = 0;
  Release release;
};

// One progress event of a download: {"event": "Started", "data": {"contentLength": n or null}},
// {"event": "Progress", "data": {"chunkLength": n}} or {"event": "Finished"}.
using ProgressEvent = std::function<void(const nlohmann::json&)>;

class Updater {
 public:
  Updater(UpdaterSettings settings, infra::http::Client client);

  // The newest release when it is newer than this program; none when nothing newer is offered.
  // The first endpoint that answers with a readable manifest decides; the error is the last
  // endpoint's failure when none does.
  std::expected<std::optional<Offer>, std::string> check();
  // What the page gets for an offer: rid, version, currentVersion, date, body, installable,
  // refused (why this very package was refused before, or null) and, when the program cannot
  // replace itself, the reason and the download page.
  nlohmann::json describe(const Offer& offer) const;

  // Downloads the offer's package and verifies its signature; the package is kept for install.
  // The failure's first step tells its kind (failure_steps.hpp).
  std::expected<void, std::string> download(int rid, const ProgressEvent& on_event);
  // Verifies the kept package again and installs it over the program folder.
  std::expected<void, std::string> install(int rid);

  // Removes the partial packages of downloads whose process no longer runs (closed, killed).
  void remove_abandoned_packages() const;
  // Whether a download or an install runs now.
  bool working() const;

 private:
  struct Pending {
    Release release;
    // The verified package, removed from the disk when the offer goes.
    std::optional<infra::TempFile> package;
  };
  std::expected<Pending*, std::string> pending(int rid);
  // The package streamed to disk and verified.
  std::expected<infra::TempFile, std::string> fetch_package(const Release& release,
                                                            const ProgressEvent& on_event);

  UpdaterSettings settings_;
  infra::http::Client client_;
  mutable std::mutex mutex_;
  int next_rid_ = 1;
  std::map<int, Pending> offers_;
  bool busy_ = false;
  // What arrived of the last package whose download stopped on the way: a later download of the
  // same package goes on from it. Touched only by the one download that runs (busy_).
  struct KeptPartial {
    std::string url;
    std::string signature;
    PartialPackage partial;
  };
  std::optional<KeptPartial> partial_;
};

// The two release endpoints in their order: the configured release endpoint (the variable
// QUARNEL_UPDATER_URL replaces it), then the own API server's "/releases/latest.json".
std::vector<std::string> release_endpoints();

// The key installs are verified against: the built-in one, or for the window tests the Base64
// key file in QUARNEL_UPDATER_PUBKEY, taken only with the automation option and only from the
// environment the program was started with (never from a .env file).
std::string trusted_public_key(bool automation);

}  // namespace shell::updater
