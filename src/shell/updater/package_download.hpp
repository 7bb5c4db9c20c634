#pragma once
// The update package's download: one GET streamed into a temporary file beside its destination.
// A package of some dozen MiB takes many minutes on a slow line, so its whole time is not bounded
// while bytes keep coming (the stall time-out is the guard); a transfer that breaks off is tried
// again from what arrived, where the server answers ranges, and whole where it does not.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "infra/http.hpp"
#include "infra/retry.hpp"
#include "infra/temp_file.hpp"
#include "services/game/runtime/downloads.hpp"

namespace shell::updater {

struct PackageFetch {
  std::string url;
  std::uint64_t max_bytes = 0;
  unsigned max_attempts = services::game::runtime::downloads::DEFAULT_ATTEMPTS;
  std::chrono::milliseconds stall = services::game::runtime::downloads::STALL_LIMIT;
  infra::retry::Sleeper sleep = infra::retry::real_sleep;
  // Each attempt's successful answer, before its first byte: the package's whole length when
  // known, and how much of it arrived before (0 when the body starts from its beginning).
  std::function<void(std::optional<std::uint64_t> total, std::uint64_t resumed_from)> on_start = {};
  std::function<void(std::span<const char>)> on_chunk = {};
};

// What arrived of a package whose download stopped on the way, for a later download of the same
// package to go on from.
struct PartialPackage {
  infra::TempFile file;
  std::uint64_t have = 0;
  // What the server named the file by (a strong ETag or Last-Modified), sent as If-Range.
  std::optional<std::string> validator;
};

struct PackageFailure {
  services::game::runtime::downloads::OnceError error;
  // What arrived, when the download stopped (no response, a break, a status worth another try)
  // after some bytes.
  std::optional<PartialPackage> partial;
};

// The whole package, closed, in a temporary file beside `destination`, going on from `from` when
// given. Retried: no response, a break or stall on the way, and the statuses worth another
// attempt; the error is the last attempt's.
std::expected<infra::TempFile, PackageFailure> fetch_package_file(
    const infra::http::Client& client, const PackageFetch& fetch,
    const std::filesystem::path& destination, std::optional<PartialPackage> from = std::nullopt);

}  // namespace shell::updater
