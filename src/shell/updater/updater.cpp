#include "shell/updater/updater.hpp"

#include "env/overlay.hpp"
#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "infra/text.hpp"
#include "shell/config.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/version_order.hpp"

namespace shell::updater {
namespace {

// Progress is reported in pieces of at least this size, so a large package does not flood the
// page with an event per network chunk; the page only adds the lengths up.
constexpr std::size_t PROGRESS_STEP = 256 * 1024;

class PackageSink : public infra::http::BodySink {
 public:
  explicit PackageSink(const ProgressEvent& on_event) : on_event_(on_event) {}

  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    if (!head.success()) return {};
    nlohmann::json length = nullptr;
    if (head.content_length) length = *head.content_length;
    on_event_({{"event", "Started"}, {"data", {{"contentLength", length}}}});
    return {};
  }

  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    bytes.append(chunk.data(), chunk.size());
    unreported_ += chunk.size();
    if (unreported_ >= PROGRESS_STEP) flush();
    return {};
  }

  void flush() {
    if (unreported_ == 0) return;
    on_event_({{"event", "Progress"}, {"data", {{"chunkLength", unreported_}}}});
    unreported_ = 0;
  }

  std::string bytes;

 private:
  const ProgressEvent& on_event_;
  std::size_t unreported_ = 0;
};

std::expected<void, std::string> verify_package(std::string_view package, const Release& release,
                                                std::string_view public_key) {
  auto key = minisign::read_public_key(public_key);
  if (!key) return std::unexpected("reading the trusted key: " + key.error());
  auto signature = minisign::read_signature(release.signature);
  if (!signature) return std::unexpected("reading the package signature: " + signature.error());
  if (auto verified = minisign::verify(package, *key, *signature); !verified)
    return std::unexpected("verifying the package signature: " + verified.error());
  return {};
}

}  // namespace

std::vector<std::string> release_endpoints() {
  return {infra::endpoints::url(infra::endpoints::UPDATER),
          infra::api_base::platform_api_base() + "/releases/latest.json"};
}

std::string trusted_public_key(bool automation) {
  if (automation) {
    if (auto given = env::get_from_process("QUARNEL_UPDATER_PUBKEY")) {
      const std::string_view key = infra::text::trim(*given);
      if (!key.empty()) return std::string(key);
    }
  }
  return std::string(config::updater().pubkey);
}

Updater::Updater(UpdaterSettings settings, infra::http::Client client)
    : settings_(std::move(settings)), client_(std::move(client)) {}

std::expected<std::optional<Offer>, std::string> Updater::check() {
  std::string failure = "no release endpoint is configured";
  std::optional<Release> found;
  for (const auto& endpoint : settings_.endpoints()) {
    infra::http::Request request;
    request.url = endpoint;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = settings_.manifest_timeout;
    auto response = client_.send(request);
    if (!response) {
      failure = endpoint + ": " + response.error();
      continue;
    }
    if (!response->success()) {
      failure = "HTTP " + std::to_string(response->status) + " for " + endpoint;
      continue;
    }
    auto release = read_release(response->body);
    if (!release) {
      failure = endpoint + ": " + release.error();
      continue;
    }
    found = std::move(*release);
    break;
  }
  if (!found) return std::unexpected("checking for updates: " + failure);
  std::lock_guard guard(mutex_);
  if (busy_)
    return std::unexpected(std::string("checking for updates: an update is being installed"));
  offers_.clear();
  if (!is_newer(found->version, settings_.current_version)) return std::optional<Offer>{};
  const int rid = next_rid_++;
  offers_[rid] = Pending{*found, std::nullopt};
  return Offer{rid, std::move(*found)};
}

nlohmann::json Updater::describe(const Offer& offer) const {
  nlohmann::json out = {
      {"rid", offer.rid},
      {"version", offer.release.version},
      {"currentVersion", settings_.current_version},
      {"date", offer.release.pub_date ? nlohmann::json(*offer.release.pub_date) : nullptr},
      {"body", offer.release.notes ? nlohmann::json(*offer.release.notes) : nullptr},
      {"installable", settings_.location.has_value()},
  };
  if (!settings_.location) {
    out["notInstallableReason"] = settings_.location.error();
    out["downloadPage"] = settings_.download_page;
  }
  return out;
}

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
    busy_ = true;
    release = (*found)->release;
  }
  PackageSink sink(on_event);
  infra::http::Request request;
  request.url = release.url;
  auto head = client_.stream(request, sink);
  std::expected<void, std::string> result;
  if (!head)
    result = std::unexpected("downloading the update: " + head.error().message);
  else if (!head->success())
    result = std::unexpected("downloading the update: " + infra::http::status_text(head->status) +
                             " for " + release.url);
  else
    result = verify_package(sink.bytes, release, settings_.public_key);
  sink.flush();
  if (result) on_event({{"event", "Finished"}});
  std::lock_guard guard(mutex_);
  busy_ = false;
  auto still = pending(rid);
  if (!still) return std::unexpected("downloading the update: " + still.error());
  if (result) (*still)->package = std::move(sink.bytes);
  return result;
}

std::expected<void, std::string> Updater::install(int rid) {
  Release release;
  std::string package;
  {
    std::lock_guard guard(mutex_);
    auto found = pending(rid);
    if (!found) return std::unexpected("installing the update: " + found.error());
    if (!(*found)->package)
      return std::unexpected(std::string("installing the update: it is not downloaded"));
    if (busy_) return std::unexpected(std::string("installing the update: one is already running"));
    if (!settings_.location)
      return std::unexpected("installing the update: " + settings_.location.error());
    busy_ = true;
    release = (*found)->release;
    package = std::move(*(*found)->package);
    offers_.erase(rid);
  }
  auto result = verify_package(package, release, settings_.public_key);
  if (result) {
    if (auto installed = install_package(package, release.version, *settings_.location); !installed)
      result = std::unexpected("installing the update: " + installed.error());
  }
  std::lock_guard guard(mutex_);
  busy_ = false;
  return result;
}

}  // namespace shell::updater
