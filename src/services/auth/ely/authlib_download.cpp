// The sources of authlib-injector and the checks every downloaded file passes.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <memory>

#include "infra/endpoints.hpp"
#include "infra/sha256.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/auth/ely/authlib_injector.hpp"
#include "services/auth/login_helpers.hpp"

namespace services::auth::ely {
namespace {

constexpr std::string_view META_LABEL = "authlib-injector latest meta";
constexpr std::string_view RELEASE_LABEL = "GitHub API latest release";
constexpr std::string_view REPOSITORY_OWNER = "yushijinhun";

// The order is the order of trial: the mirror is asked only after the project's own service has
// failed. Each URL also serves as the source whose scheme allowed_download accepts.
std::array<std::string, 2> metadata_urls() {
  return {infra::endpoints::url(infra::endpoints::AUTHLIB_META) + "/artifact/latest.json",
          infra::endpoints::url(infra::endpoints::AUTHLIB_MIRROR) +
              "/mirrors/authlib-injector/artifact/latest.json"};
}

std::string release_url() {
  return infra::endpoints::url(infra::endpoints::GITHUB_API) + "/repos/" +
         std::string(REPOSITORY_OWNER) + "/authlib-injector/releases/latest";
}

std::string not_sent(const std::string& url, const std::string& error) {
  return "error sending request for url (" + url + "): " + error;
}

// Without a "://" the result is empty, which allowed_download refuses. The view points into `url`
// and must not outlive it.
std::string_view scheme_of(std::string_view url) {
  auto colon = url.find("://");
  return colon == std::string_view::npos ? std::string_view{} : url.substr(0, colon);
}

// Downloaded code goes only over https, or over the scheme of the source that named it (the
// loopback sources of tests).
std::expected<void, std::string> allowed_download(const std::string& url,
                                                  const std::string& source) {
  // Both schemes are lowered before they are compared, so "HTTPS" passes like "https". An http
  // download named by an https source is refused; named by an http source it passes. The empty
  // test keeps two URLs without a scheme from matching each other.
  const auto scheme = infra::text::ascii_lower(scheme_of(url));
  if (scheme == "https" ||
      (!scheme.empty() && scheme == infra::text::ascii_lower(scheme_of(source))))
    return {};
  return std::unexpected("Недопустимый адрес загрузки authlib-injector: " + url);
}

std::expected<void, std::string> matches_published(std::string_view bytes,
                                                   const std::optional<std::string>& sha256,
                                                   const std::string& source) {
  // A source that publishes no checksum leaves nothing to compare, so the bytes pass this step.
  if (!sha256) return {};
  const std::string actual = infra::sha256::hex_of(bytes);
  if (infra::text::ascii_lower(*sha256) == actual) return {};
  return std::unexpected("SHA-256 файла с " + source + " не совпадает с опубликованным (" +
                         *sha256 + ", получен " + actual + ")");
}

template <class T>
std::expected<T, std::string> fetch_record(const infra::http::Client& client,
                                           const std::string& url, std::string_view label) {
  auto response = client.get(url, infra::body_bounds::Whole::document);
  if (!response) return std::unexpected(not_sent(url, response.error()));
  return handle_resp<T>(*response, label);
}

}  // namespace

bool is_jar(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != 'K') return false;
  struct Free {
    void operator()(archive* a) const { archive_read_free(a); }
  };
  // The reader is freed on every return below. libarchive reads straight from `bytes` without
  // copying, so the view must stay valid until then.
  std::unique_ptr<archive, Free> reader(archive_read_new());
  if (!reader) return false;
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return false;
  archive_entry* entry = nullptr;
  // One readable header is enough. An archive without entries gives ARCHIVE_EOF here and so does
  // not count as a jar. The entry belongs to the reader and is not freed separately.
  return archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK;
}

std::expected<std::string, std::string> download_jar_bytes(const infra::http::Client& client,
                                                           const std::string& url) {
  auto response = client.send({.url = url}, infra::body_bounds::Whole::agent_jar);
  if (!response) {
    // Without a response head the message names the URL; with one, the failure is reported as a
    // failure of the body.
    if (!response.error().head) return std::unexpected(not_sent(url, response.error().message));
    return std::unexpected("authlib-injector download body: " + response.error().message);
  }
  if (!response->success())
    return std::unexpected("authlib-injector download " +
                           infra::http::status_text(response->status) + ": " +
                           infra::text::excerpt(response->body));
  return std::move(response->body);
}

std::expected<std::string, std::string> try_download_via_official_meta(
    const infra::http::Client& client) {
  std::string last = "no authlib-injector mirrors tried";
  for (const std::string& source : metadata_urls()) {
    // The lambda gives TRY a scope of its own: a failed step ends only this attempt, and the loop
    // goes on to the next source. Directly in the loop, the first failure would return from the
    // function and the mirror would not be asked.
    auto bytes = [&]() -> std::expected<std::string, std::string> {
      const auto meta = TRY(fetch_record<AuthlibArtifactMeta>(client, source, META_LABEL));
      TRY(allowed_download(meta.download_url, source));
      auto jar = TRY(download_jar_bytes(client, meta.download_url));
      if (!is_jar(jar))
        return std::unexpected("Скачанный файл с " + source + " не является корректным JAR.");
      // The checksums object and the sha256 inside it may each be absent; either way nullopt is
      // passed on.
      TRY(matches_published(jar, meta.checksums ? meta.checksums->sha256 : std::nullopt, source));
      return jar;
    }();
    if (bytes) return bytes;
    // A later failure replaces an earlier one, so when both sources fail the caller gets the
    // mirror's reason.
    last = std::move(bytes.error());
  }
  return std::unexpected(last);
}

std::expected<std::string, std::string> try_download_via_github(const infra::http::Client& client) {
  const std::string source = release_url();
  const auto release = TRY(fetch_record<GithubRelease>(client, source, RELEASE_LABEL));
  // The first match in the release's order wins, whatever its case: "Authlib-Injector-1.jar" is
  // taken, "authlib-injector.zip" is not.
  auto asset = std::ranges::find_if(release.assets, [](const GithubReleaseAsset& a) {
    const std::string name = infra::text::ascii_lower(a.name);
    return name.ends_with(".jar") && name.find("authlib-injector") != std::string::npos;
  });
  if (asset == release.assets.end())
    return std::unexpected(std::string("В релизе не найден authlib-injector.jar"));
  TRY(allowed_download(asset->browser_download_url, source));
  auto jar = TRY(download_jar_bytes(client, asset->browser_download_url));
  std::optional<std::string> published;
  // The prefix is seven characters long, so "sha256:ab12" leaves "ab12". A digest with another
  // prefix leaves `published` empty, and nothing is compared.
  if (asset->digest && asset->digest->starts_with("sha256:")) published = asset->digest->substr(7);
  TRY(matches_published(jar, published, source));
  return jar;
}

std::expected<std::string, std::string> download_authlib_injector_jar_bytes(
    const infra::http::Client& client) {
  // GitHub is asked only after both metadata sources have failed; the two reasons are kept for the
  // joint message.
  auto official = try_download_via_official_meta(client);
  if (official) return official;
  auto github = try_download_via_github(client);
  if (github) return github;
  return std::unexpected("Не удалось скачать authlib-injector (зеркала: " + official.error() +
                         "; GitHub: " + github.error() + ")");
}

}  // namespace services::auth::ely
