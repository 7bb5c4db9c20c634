/*
 * Carries an update from check to install. A check stores at most one offer under a new number, a
 * download attaches a verified package to that offer, and an install takes the package out,
 * verifies it again and hands it to install_package. mutex_ guards the offers and busy_, but is
 * not held during network and disk work; meanwhile busy_ keeps out a second download or install
 * and stops a check from clearing the offers. Failure texts begin with a step, and refused()
 * relies on that prefix to know which packages to remember.
 */
#include "shell/updater/updater.hpp"

#include "env/overlay.hpp"
#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unpack_bounds.hpp"
#include "services/game/runtime/downloads.hpp"
#include "shell/config.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/package_download.hpp"
#include "shell/updater/refusal.hpp"
#include "shell/updater/version_order.hpp"

namespace shell::updater {
namespace {

namespace fs = std::filesystem;

namespace downloads = services::game::runtime::downloads;

// Progress is reported in pieces of at least this size, so a large package does not flood the
// page with an event per network chunk; the page only adds the lengths up.
constexpr std::size_t PROGRESS_STEP = 256 * 1024;
constexpr std::string_view ELLIPSIS = "…";
constexpr auto MANIFEST = infra::body_bounds::Whole::release_manifest;

// "Started" when the package's answer comes, then "Progress" for every PROGRESS_STEP received.
// An attempt that resumes starts again with the whole length and what arrived before it, so the
// page's count goes on from there.
class PackageProgress {
 public:
  explicit PackageProgress(const ProgressEvent& on_event) : on_event_(on_event) {}

  // Bytes still unreported belong to the attempt that broke off and are covered by resumed_from,
  // so the counter is cleared first or they would count twice. Resuming at 1000000 sends Started
  // and at once a Progress of 1000000; a fresh start at 0 sends Started alone.
  void started(std::optional<std::uint64_t> total, std::uint64_t resumed_from) {
    unreported_ = 0;
    nlohmann::json length = nullptr;
    if (total) length = *total;
    on_event_({{"event", "Started"}, {"data", {{"contentLength", length}}}});
    unreported_ = resumed_from;
    flush();
  }
  void chunk(std::size_t bytes) {
    // The whole sum is sent, not exactly one step: with chunks of 100000 bytes the third reaches
    // 300000, passes 262144 and goes out as one event of 300000.
    unreported_ += bytes;
    if (unreported_ >= PROGRESS_STEP) flush();
  }
  void flush() {
    // Called once more after the transfer for the tail below PROGRESS_STEP; with nothing pending
    // no empty event goes out.
    if (unreported_ == 0) return;
    on_event_({{"event", "Progress"}, {"data", {{"chunkLength", unreported_}}}});
    unreported_ = 0;
  }

 private:
  const ProgressEvent& on_event_;
  std::uint64_t unreported_ = 0;
};

// Serves both the manifest and the package. `what` and `bound` matter only for an answer that is
// too large; the other kinds ignore them.
std::string failure_text(const downloads::OnceError& error, const std::string& url,
                         std::string_view what, std::uint64_t bound) {
  switch (error.kind) {
    case downloads::OnceFailure::status:
      return "HTTP " + std::to_string(error.status) + " for " + url;
    case downloads::OnceFailure::too_large:
      return url + ": " + std::string(what) + " is larger than " + infra::text::size_text(bound);
    default:
      break;
  }
  return url + ": " + error.message;
}

// What a package download that gave no whole package says; its first step tells its kind. A
// server that never answered is no download that stopped, unless part of the package came
// before.
std::string download_failure(const downloads::OnceError& error, const std::string& url,
                             bool part_arrived) {
  switch (error.kind) {
    case downloads::OnceFailure::status:
      return "downloading the update: " + infra::http::status_text(error.status) + " for " + url;
    case downloads::OnceFailure::no_response:
      if (!part_arrived) return "downloading the update: " + url + ": " + error.message;
      return std::string(STOPPED_STEP) + url + ": " + error.message;
    case downloads::OnceFailure::broken:
      return std::string(STOPPED_STEP) + url + ": " + error.message;
    case downloads::OnceFailure::create:
    case downloads::OnceFailure::write:
      // A full disk gets its own first step, so that it can be told apart from other write errors.
      if (tells_disk_full(error.message))
        return std::string(DISK_FULL_STEP) + "writing the package: " + error.message;
      return "downloading the update: writing the package: " + error.message;
    default:
      break;
  }
  return "downloading the update: " + failure_text(error, url, "the package", MAX_PACKAGE_BYTES);
}

std::string install_failure(std::string message) {
  // A message that already starts with NOT_GENUINE_STEP must keep it in front, because refused()
  // tests only the beginning of the text.
  if (message.starts_with(NOT_GENUINE_STEP)) return message;
  if (tells_disk_full(message))
    return std::string(DISK_FULL_STEP) + "installing the update: " + message;
  return "installing the update: " + message;
}

// The notes as the page shows them: whole up to MAX_NOTES_BYTES, else cut at a character's
// end to fit with the ellipsis.
nlohmann::json notes_for_page(const std::optional<std::string>& notes) {
  if (!notes) return nullptr;
  if (notes->size() <= MAX_NOTES_BYTES) return *notes;
  // Room for the ellipsis is taken off first, so the result stays within MAX_NOTES_BYTES. The byte
  // at `cut` is the first one dropped, and while it is a UTF-8 continuation byte the cut moves
  // back. With a three-byte ellipsis the cut starts at 16381; if a three-byte character begins at
  // 16380, the cut moves there and that character is dropped whole.
  std::size_t cut = MAX_NOTES_BYTES - ELLIPSIS.size();
  while (cut > 0 && (static_cast<unsigned char>((*notes)[cut]) & 0xC0) == 0x80) --cut;
  return notes->substr(0, cut) + std::string(ELLIPSIS);
}

std::expected<void, std::string> verify_package(const std::filesystem::path& package,
                                                const Release& release,
                                                std::string_view public_key) {
  // An unreadable trusted key says nothing about the package, so this error goes without
  // NOT_GENUINE_STEP and no refusal is remembered. An unreadable or failing signature does carry
  // the step.
  auto key = minisign::read_public_key(public_key);
  if (!key) return std::unexpected("reading the trusted key: " + key.error());
  auto signature = minisign::read_signature(release.signature);
  if (!signature)
    return std::unexpected(std::string(NOT_GENUINE_STEP) +
                           "reading the package signature: " + signature.error());
  if (auto verified = minisign::verify_file(package, *key, *signature); !verified)
    return std::unexpected(std::string(NOT_GENUINE_STEP) +
                           "verifying the package signature: " + verified.error());
  return {};
}

// A package refused by its checks is remembered, so that it is not fetched again unasked.
std::unexpected<std::string> refused(
    const std::expected<std::filesystem::path, std::string>& folder, const Release& release,
    std::string message) {
  // Other failures, such as a full disk, pass through unrecorded. Without a folder the message is
  // still returned, only nothing is remembered.
  if (folder && message.starts_with(NOT_GENUINE_STEP)) remember_refusal(*folder, release, message);
  return std::unexpected(std::move(message));
}

}  // namespace

std::vector<std::string> release_endpoints() {
  return {infra::endpoints::url(infra::endpoints::UPDATER),
          infra::api_base::platform_api_base() + "/releases/latest.json"};
}

std::string trusted_public_key(bool automation) {
  if (automation) {
    if (auto given = env::get_from_process("QUARNEL_UPDATER_PUBKEY")) {
      // A value of blanks only counts as not given and falls back to the built-in key.
      const std::string_view key = infra::text::trim(*given);
      if (!key.empty()) return std::string(key);
    }
  }
  return std::string(config::updater().pubkey);
}

Updater::Updater(UpdaterSettings settings, infra::http::Client client)
    : settings_(std::move(settings)), client_(std::move(client)) {}

std::expected<std::optional<Offer>, std::string> Updater::check() {
  // This text survives only when the endpoint list is empty; otherwise each endpoint that fails
  // overwrites it.
  std::string failure = "no release endpoint is configured";
  std::optional<Release> found;
  for (const auto& endpoint : settings_.endpoints()) {
    infra::http::Request request;
    request.url = endpoint;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = settings_.manifest_timeout;
    auto text = downloads::fetch_document_once(client_, request, MANIFEST);
    if (!text) {
      failure = failure_text(text.error(), endpoint, "the release manifest",
                             infra::body_bounds::max_bytes(MANIFEST));
      continue;
    }
    auto release = read_release(*text);
    if (!release) {
      failure = endpoint + ": " + release.error();
      continue;
    }
    found = std::move(*release);
    break;
  }
  if (!found) return std::unexpected("checking for updates: " + failure);
  // The lock is taken only after the endpoints have answered, so a slow one does not block the
  // other calls. An update may have started meanwhile, hence busy_ is tested here, before the
  // offers are cleared.
  std::lock_guard guard(mutex_);
  if (busy_)
    return std::unexpected(std::string("checking for updates: an update is being installed"));
  // Earlier offers go even when nothing newer is found, along with their downloaded packages;
  // their numbers then get "no longer offered".
  offers_.clear();
  if (!is_newer(found->version, settings_.current_version)) return std::optional<Offer>{};
  // Numbers only count up, so one the page still holds from an earlier check does not hit the new
  // offer.
  const int rid = next_rid_++;
  // The map gets its copy first, because the next line moves the release out of `found`.
  offers_.emplace(rid, Pending{*found, std::nullopt});
  return Offer{rid, std::move(*found)};
}

// Takes no lock: it reads the settings, the refusal record on disk and the caller's own offer, but
// not offers_.
nlohmann::json Updater::describe(const Offer& offer) const {
  nlohmann::json out = {
      {"rid", offer.rid},
      {"version", offer.release.version},
      {"currentVersion", settings_.current_version},
      {"date", offer.release.pub_date ? nlohmann::json(*offer.release.pub_date) : nullptr},
      {"body", notes_for_page(offer.release.notes)},
      {"installable", settings_.location.has_value()},
      {"refused", nullptr},
  };
  if (settings_.package_folder) {
    if (auto folder = settings_.package_folder())
      if (auto refusal = refusal_of(*folder, offer.release)) out["refused"] = *refusal;
  }
  if (!settings_.location) {
    out["notInstallableReason"] = settings_.location.error();
    out["downloadPage"] = settings_.download_page;
  }
  return out;
}

// The caller must hold mutex_. The pointer leads into offers_ and is valid only until that entry
// is erased or the map cleared, so it must not be kept once the lock is released.
std::expected<Updater::Pending*, std::string> Updater::pending(int rid) {
  auto it = offers_.find(rid);
  if (it == offers_.end())
    return std::unexpected(std::string("this update is no longer offered; check again"));
  return &it->second;
}

std::expected<void, std::string> Updater::download(int rid, const ProgressEvent& on_event) {
  Release release;
  {
    std::lock_guard guard(mutex_);
    auto found = pending(rid);
    if (!found) return std::unexpected("downloading the update: " + found.error());
    if (busy_)
      return std::unexpected(std::string("downloading the update: one is already running"));
    // Set under the same lock as the test above, so two calls at once cannot both get through. The
    // release is copied because the fetch runs without the lock.
    busy_ = true;
    release = (*found)->release;
  }
  auto result = fetch_package(release, on_event);
  std::lock_guard guard(mutex_);
  // Cleared before TRY, which returns early on a failure; the other way round, one failed download
  // would leave the updater busy for good.
  busy_ = false;
  infra::TempFile package = TRY(std::move(result));
  // The offer is looked up afresh instead of keeping a pointer across the unlocked stretch. A
  // package from an earlier download of the same offer is replaced.
  auto still = pending(rid);
  if (!still) return std::unexpected("downloading the update: " + still.error());
  (*still)->package.emplace(std::move(package));
  return {};
}

std::expected<infra::TempFile, std::string> Updater::fetch_package(const Release& release,
                                                                   const ProgressEvent& on_event) {
  auto folder = settings_.package_folder ? settings_.package_folder()
                                         : std::unexpected(std::string("no package folder"));
  std::error_code ec;
  if (folder) fs::create_directories(*folder, ec);
  if (!folder || ec)
    return std::unexpected("downloading the update: " + (folder ? ec.message() : folder.error()));
  // The version can stand in a file name because read_release let it through parse_version, which
  // leaves only letters, digits, ".", "-" and "+", and so no path separator.
  const fs::path destination = *folder / ("quarnel-" + release.version + ".tar.gz");
  // What an earlier download of this package left when its process ended on the way.
  infra::remove_stale_temp_files(destination);
  PackageProgress progress(on_event);
  const PackageFetch fetch{
      .url = release.url,
      .max_bytes = MAX_PACKAGE_BYTES,
      .sleep = settings_.retry_sleep,
      .on_start = [&](std::optional<std::uint64_t> total,
                      std::uint64_t from) { progress.started(total, from); },
      .on_chunk = [&](std::span<const char> chunk) { progress.chunk(chunk.size()); },
  };
  std::optional<PartialPackage> from;
  // Address and signature must both match, since bytes of one package continued with those of
  // another could not verify. No lock is held here; the caller's busy_ keeps other downloads away
  // from partial_.
  if (partial_ && partial_->url == release.url && partial_->signature == release.signature)
    from.emplace(std::move(partial_->partial));
  // Whether handed on or left from another package, the old part is dropped now; only a new
  // failure below fills partial_ again.
  partial_.reset();
  auto package = fetch_package_file(client_, fetch, destination, std::move(from));
  // Runs before the result is looked at, so the page also gets the last bytes of a download that
  // failed.
  progress.flush();
  if (!package) {
    auto& partial = package.error().partial;
    // Decides the wording when the server gave no response: with a part on hand the download
    // counts as stopped, without one it never began.
    const bool part_arrived = partial.has_value();
    if (partial) partial_.emplace(KeptPartial{release.url, release.signature, std::move(*partial)});
    return std::unexpected(download_failure(package.error().error, release.url, part_arrived));
  }
  if (auto verified = verify_package(package->path(), release, settings_.public_key); !verified)
    return refused(folder, release, std::move(verified.error()));
  // Reached only by a package that verified, so an old refusal of it no longer holds. "Finished"
  // goes out while busy_ is still set and the package is not yet attached to the offer, so an
  // install has to wait until download() has returned.
  forget_refusal(*folder, release);
  on_event({{"event", "Finished"}});
  return std::move(*package);
}

std::expected<void, std::string> Updater::install(int rid) {
  Release release;
  std::optional<infra::TempFile> package;
  {
    std::lock_guard guard(mutex_);
    auto found = pending(rid);
    if (!found) return std::unexpected("installing the update: " + found.error());
    if (!(*found)->package)
      return std::unexpected(std::string("installing the update: it is not downloaded"));
    if (busy_) return std::unexpected(std::string("installing the update: one is already running"));
    // Tested before anything is taken, so a program that cannot replace itself keeps its offer and
    // package.
    if (!settings_.location)
      return std::unexpected("installing the update: " + settings_.location.error());
    busy_ = true;
    // Release and package are taken out before the erase, which destroys the entry `found` points
    // to. The offer is used up from here on: after a failed install the user needs a new check and
    // download.
    release = (*found)->release;
    package.emplace(std::move(*(*found)->package));
    offers_.erase(rid);
  }
  // The file has lain on disk since its download, so that earlier result is not relied on. A
  // failure here skips install_package.
  auto result = verify_package(package->path(), release, settings_.public_key);
  if (result) {
    if (auto installed = install_package(package->path(), release.version, *settings_.location);
        !installed)
      result = std::unexpected(install_failure(installed.error()));
  }
  // Only a message starting with NOT_GENUINE_STEP leaves a record; other install errors are
  // returned unchanged.
  if (!result && settings_.package_folder)
    result = refused(settings_.package_folder(), release, std::move(result.error()));
  std::lock_guard guard(mutex_);
  busy_ = false;
  return result;
}

bool Updater::working() const {
  std::lock_guard guard(mutex_);
  return busy_;
}

void Updater::remove_abandoned_packages() const {
  if (!settings_.package_folder) return;
  // Sweeps the whole folder, while fetch_package clears only what belongs to its own destination.
  // Without a folder nothing happens.
  if (auto folder = settings_.package_folder()) infra::remove_stale_temp_files_in(*folder);
}

}  // namespace shell::updater
