#include "services/game/integrity/file_checks.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "infra/fs_query.hpp"
#include "infra/sha1.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/runtime/downloads/task_group.hpp"

namespace services::game::integrity {
namespace {

namespace fs = std::filesystem;

std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::optional<std::string> usable_sha1(const std::optional<std::string>& published) {
  if (!published) return std::nullopt;
  std::string sum = infra::text::ascii_lower(infra::text::trim(*published));
  if (sum.empty() || code_points(sum) != 40) return std::nullopt;
  return sum;
}

std::size_t hashing_parallelism() { return std::max(1u, std::thread::hardware_concurrency()); }

FileCounts check_files(const std::vector<FileCheck>& checks, std::size_t parallelism) {
  FileCounts counts;
  std::uint64_t hashed = 0;
  std::atomic<std::uint64_t> intact{0};
  {
    runtime::downloads::TaskGroup hashing(parallelism);
    for (const FileCheck& check : checks) {
      ++counts.checked;
      if (!check.path) {
        ++counts.corrupted;
        continue;
      }
      if (!infra::fs_query::exists(*check.path)) {
        ++counts.missing;
        continue;
      }
      auto expected = usable_sha1(check.expected_sha1);
      if (!expected) continue;
      ++hashed;
      hashing.spawn([&intact, path = *check.path,
                     sum = std::move(*expected)]() -> std::expected<void, std::string> {
        // A file that cannot be read (a folder at that path, say) is as bad as a wrong sum.
        auto actual = infra::sha1::hex_of_file(path);
        if (actual && *actual == sum) intact.fetch_add(1, std::memory_order_relaxed);
        return {};
      });
    }
    // The tasks never fail. One that ended abnormally (out of memory) drops those not yet
    // started; the count below takes every file not found intact as corrupted, so none of
    // them passes unchecked.
    infra::ignore_failure(runtime::downloads::task_outcome(hashing.wait(), ""));
  }
  counts.corrupted += hashed - intact.load();
  return counts;
}

}  // namespace services::game::integrity
