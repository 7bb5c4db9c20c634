/*
 * Turns manifest text into the one release this build can use, checking in turn the JSON, the
 * version, the platform entry and the address scheme. The first check that fails supplies the
 * error.
 */
#include "shell/updater/release_manifest.hpp"

#include "infra/text.hpp"
#include "shell/updater/version_order.hpp"

namespace shell::updater {

std::expected<Release, std::string> read_release(std::string_view manifest_text) {
  auto manifest = json::read<ReleaseManifest>(manifest_text);
  if (!manifest) return std::unexpected("the release manifest is not valid: " + manifest.error());
  if (!parse_version(manifest->version))
    return std::unexpected("the release manifest names no valid version: " + manifest->version);
  auto it = manifest->platforms.find(std::string(PLATFORM_KEY));
  if (it == manifest->platforms.end())
    return std::unexpected("the release " + manifest->version + " has no package for " +
                           std::string(PLATFORM_KEY));
  const std::string lower = infra::text::ascii_lower(it->second.url);
  if (!lower.starts_with("https://") && !lower.starts_with("http://"))
    return std::unexpected("the package of release " + manifest->version +
                           " is not at an http or https address");
  // The signature is carried over unread; a malformed one shows up only when the downloaded
  // package is verified.
  return Release{.version = manifest->version,
                 .notes = manifest->notes,
                 .pub_date = manifest->pub_date,
                 .url = it->second.url,
                 .signature = it->second.signature};
}

}  // namespace shell::updater
