#pragma once
// How the `libraries` of a version description apply to this machine: which libraries are used,
// which classifier holds a library's native code, where a Maven coordinate lies on disk, and how
// loader and library version texts are ordered. Pure functions; no file, no network.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.hpp"
#include "services/game/version_types/library.hpp"

namespace services::game::library_rules {

using version_types::Library;
using version_types::LibraryArtifact;
using version_types::OsRule;

// (OS name, architecture) of the host, as the rules name them.
std::pair<std::string_view, std::string_view> os_info(
    const platform::Host& host = platform::host());

// Whether a rule's architecture names the host's. It must be the whole architecture or whole
// words at its end ("64" on aarch64 and on x86_64); "x86" never matches x86_64, nor "arm64"
// aarch64.
bool arch_matches(std::string_view rule_arch, std::string_view host_arch);

// Whether an `os` condition holds on the host: each part it gives must match.
bool os_rule_matches(const OsRule& os, const platform::Host& host = platform::host());

// A library without rules applies. Otherwise it applies when some rule matching the host allows
// it and no rule matching the host disallows it.
bool library_applies(const Library& library, const platform::Host& host = platform::host());

// The classifier artifact holding the library's native code on the host, or null.
const LibraryArtifact* resolve_native_artifact(const Library& library,
                                               const platform::Host& host = platform::host());

// True for a ".jar" path holding "-natives-" (case and separators ignored).
bool is_probably_native_jar_path(std::string_view path);

struct LibraryCoords {
  std::string_view group;
  std::string_view artifact;
  std::string_view version;  // the whole rest: "1.0:natives-macos" for g:a:1.0:natives-macos
};

// group:artifact:version split at the first two colons; none when a piece is missing or empty.
std::optional<LibraryCoords> parse_library_coords(std::string_view coordinate);

// The jar's path below the libraries folder:
// net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar for net.fabricmc:intermediary:1.20.1;
// "<coordinate>.jar" with fewer than three pieces. The text is not checked: join it with
// `app::paths::join_inside` before it touches the disk.
std::string fabric_library_path(std::string_view coordinate);

// Orders version texts piece by piece (pieces split at every non-alphanumeric character, missing
// pieces count as "0", numbers compared as numbers, other pieces as bytes).
std::strong_ordering compare_version_like(std::string_view a, std::string_view b);

// Appends "net.fabricmc:intermediary:<game version>" (artifact from the Fabric Maven repository,
// no SHA-1, size 0) unless a library of exactly that name is already in the list.
void ensure_fabric_intermediary_library(std::vector<Library>& libraries,
                                        std::string_view game_version);

}  // namespace services::game::library_rules
