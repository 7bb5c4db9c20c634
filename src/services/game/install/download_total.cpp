/*
 * Adds up the sizes listed in version metadata to give a progress bar its upper end. The profile
 * variant starts from the plain total, which walks the libraries and asks for each one's native
 * size on the given host. A missing entry counts as zero, so the result is an estimate and not a
 * limit.
 */
#include "services/game/install/download_total.hpp"

#include <limits>

#include "services/game/library_rules.hpp"

namespace services::game::install {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The room left is compared before adding, since a + b would already have wrapped. With a at max
  // - 5, b = 5 still gives exactly max, and b = 6 is clamped to max.
  return b > max - a ? max : a + b;
}

std::string_view natives_classifier_for_os(std::string_view os_name) {
  if (os_name == "osx") return "natives-macos";
  if (os_name == "windows") return "natives-windows";
  return "natives-linux";
}

namespace {

std::uint64_t native_size(const version_types::Library& library, NativeSize natives,
                          const platform::Host& host) {
  if (natives == NativeSize::resolved_native) {
    const auto* native = library_rules::resolve_native_artifact(library, host);
    return native ? native->size : 0;
  }
  const auto& classifiers = library.downloads.classifiers;
  if (!classifiers) return 0;
  auto found = classifiers->find(std::string(natives_classifier_for_os(host.os_name)));
  return found == classifiers->end() ? 0 : found->second.size;
}

}  // namespace

std::uint64_t expected_total(const version_types::VersionDetail& version, NativeSize natives,
                             const platform::Host& host) {
  std::uint64_t total = version.downloads ? version.downloads->client.size : 0;
  for (const auto& library : version.libraries) {
    // A library the host's rules exclude adds neither its artifact nor its native.
    if (!library_rules::library_applies(library, host)) continue;
    if (library.downloads.artifact) total = saturating_add(total, library.downloads.artifact->size);
    // The native comes on top of the artifact: an artifact of 1000 bytes with a native of 300 adds
    // 1300.
    total = saturating_add(total, native_size(library, natives, host));
  }
  if (version.assetIndex && version.assetIndex->totalSize)
    total = saturating_add(total, *version.assetIndex->totalSize);
  return total;
}

std::uint64_t expected_total_with_profile(
    const version_types::VersionDetail& base,
    std::span<const version_types::FabricProfileLibrary> profile_libraries, NativeSize natives,
    const platform::Host& host) {
  std::uint64_t total = expected_total(base, natives, host);
  for (const auto& library : profile_libraries) total = saturating_add(total, library.size);
  return total;
}

}  // namespace services::game::install
