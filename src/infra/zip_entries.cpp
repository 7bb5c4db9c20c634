/*
 * Answers questions about an archive with a reader opened afresh for each call, so no position
 * carries over between calls. Failures become an absent result and their error text is dropped.
 */
#include "infra/zip_entries.hpp"

#include <algorithm>

#include "infra/zip_reader.hpp"

namespace infra::zip_entries {

std::optional<std::vector<std::string>> entry_names(const std::filesystem::path& archive) {
  auto reader = ZipReader::open(archive);
  if (!reader) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    auto header = reader->next();
    // A damaged entry ends the listing; what was listed before it still counts.
    if (!header || !*header) break;
    std::string name = std::move((*header)->name);
    // Only the returned list is changed; read_entry compares against the name as stored.
    std::replace(name.begin(), name.end(), '\\', '/');
    names.push_back(std::move(name));
  }
  return names;
}

std::optional<std::string> read_entry(const std::filesystem::path& archive, std::string_view name,
                                      std::uint64_t max_bytes) {
  auto reader = ZipReader::open(archive);
  if (!reader) return std::nullopt;
  auto bytes = reader->find_and_read(name, max_bytes);
  // Three cases end alike here: a failed or oversized read, no such entry, and an entry without
  // bytes.
  if (!bytes || !*bytes || (*bytes)->empty()) return std::nullopt;
  return std::move(**bytes);
}

}  // namespace infra::zip_entries
