#pragma once
// The byte count an installation expects to download, for progress figures only. Every addition
// saturates instead of wrapping.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/host.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::install {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

// "natives-macos" for "osx", "natives-windows" for "windows", "natives-linux" otherwise.
std::string_view natives_classifier_for_os(std::string_view os_name);

// How a library's native jar counts towards the total.
enum class NativeSize {
  classifier_of_os,  // the classifier entry named after the host's OS, even if another is used
  resolved_native,   // the artifact the native rule picks
};

// Client, applying libraries with their natives, and the asset index's total size.
std::uint64_t expected_total(const version_types::VersionDetail& version, NativeSize natives,
                             const platform::Host& host = platform::host());

// The same plus every loader profile library's listed size.
std::uint64_t expected_total_with_profile(
    const version_types::VersionDetail& base,
    std::span<const version_types::FabricProfileLibrary> profile_libraries, NativeSize natives,
    const platform::Host& host = platform::host());

}  // namespace services::game::install
