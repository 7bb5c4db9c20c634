/*
 * Keeps the running totals of one unpack and refuses, by an error value, the step that passes a
 * bound. Entries and bytes add up over the calls, while check_path judges each path alone and
 * changes nothing. Stopping is up to the caller, who must act on the refusal.
 */
#include "infra/unpack_bounds.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "infra/temp_file.hpp"
#include "infra/text.hpp"

namespace infra::unpack {
namespace {

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  // Dividing first finds an overflow before it happens; a wrapped product would be a far too small
  // bound.
  if (a != 0 && b > MAX / a) return MAX;
  return a * b;
}

}  // namespace

Budget::Budget(std::string archive_name, std::uint64_t archive_bytes, Limits limits)
    : name_(std::move(archive_name)), archive_bytes_(archive_bytes), limits_(limits) {}

std::expected<Budget, std::string> Budget::for_file(const std::filesystem::path& path,
                                                    Limits limits) {
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(system_text(errno));
  return Budget(path.filename().string(), static_cast<std::uint64_t>(st.st_size), limits);
}

std::expected<void, std::string> Budget::take_entry() {
  // Tested before counting, so exactly max_entries pass and a refused entry is not counted.
  if (entries_ >= limits_.max_entries)
    return std::unexpected("в архиве " + name_ + " больше " + std::to_string(limits_.max_entries) +
                           " файлов и папок");
  ++entries_;
  return {};
}

std::expected<void, std::string> Budget::check_path(std::size_t depth, std::size_t bytes) const {
  if (depth > limits_.max_depth)
    return std::unexpected("в архиве " + name_ + " есть путь глубже " +
                           std::to_string(limits_.max_depth) + " уровней");
  if (bytes > MAX_PATH_BYTES)
    return std::unexpected("в архиве " + name_ + " есть путь длиннее " +
                           infra::text::size_text(MAX_PATH_BYTES));
  return {};
}

std::expected<void, std::string> Budget::take_bytes(std::uint64_t bytes) {
  // Held at the maximum, since a wrapped sum would look small and pass. The bytes stay counted
  // after a refusal, so later calls are refused too.
  bytes_ = bytes > MAX - bytes_ ? MAX : bytes_ + bytes;
  if (bytes_ > limits_.max_total_bytes)
    return std::unexpected("архив " + name_ + " при распаковке больше " +
                           infra::text::size_text(limits_.max_total_bytes));
  // Both must be passed. With the default limits a 10 KiB archive has a ratio bound of 500 KiB,
  // yet may unpack to 4 MiB; for a 1 MiB archive the bound is 50 MiB.
  if (bytes_ > limits_.ratio_free_bytes &&
      bytes_ > saturating_product(archive_bytes_, limits_.max_ratio))
    return std::unexpected("архив " + name_ + " при распаковке превышает свой размер (" +
                           infra::text::size_text(archive_bytes_) + ") больше чем в " +
                           std::to_string(limits_.max_ratio) + " раз");
  return {};
}

}  // namespace infra::unpack
