#pragma once
// The self-updater behind the page's updater operations: check the release endpoints in turn,
// download the offered package (with progress) and verify its signature, install it over the
// program folder. An offer lives until the next check replaces it.
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "infra/http.hpp"
#include "shell/updater/install.hpp"
#include "shell/updater/release_manifest.hpp"

namespace shell::updater {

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
  // What the page gets for an offer: rid, version, currentVersion, date, body, installable and,
  // when the program cannot replace itself, the reason and the download page.
  nlohmann::json describe(const Offer& offer) const;

  // Downloads the offer's package and verifies its signature; the package is kept for install.
  std::expected<void, std::string> download(int rid, const ProgressEvent& on_event);
  // Verifies the kept package again and installs it over the program folder.
  std::expected<void, std::string> install(int rid);

 private:
  struct Pending {
    Release release;
    std::optional<std::string> package;
  };
  std::expected<Pending*, std::string> pending(int rid);

  UpdaterSettings settings_;
  infra::http::Client client_;
  mutable std::mutex mutex_;
  int next_rid_ = 1;
  std::map<int, Pending> offers_;
  bool busy_ = false;
};

// The two release endpoints in their order: the configured release endpoint (the variable
// QUARNEL_UPDATER_URL replaces it), then the own API server's "/releases/latest.json".
std::vector<std::string> release_endpoints();

// The key installs are verified against: the built-in one, or for the window tests the Base64
// key file in QUARNEL_UPDATER_PUBKEY, taken only with the automation option and only from the
// environment the program was started with (never from a .env file).
std::string trusted_public_key(bool automation);

}  // namespace shell::updater
