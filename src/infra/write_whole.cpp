/*
 * Replaces a file's content by writing a temporary file, closing it and renaming it over the
 * target, giving up at the first step that fails.
 */
#include "infra/write_whole.hpp"

#include <span>

#include "infra/temp_file.hpp"

namespace infra {

std::expected<void, std::string> write_whole(const std::filesystem::path& path,
                                             std::string_view text) {
  auto temp = TempFile::create_beside(path);
  if (!temp) return std::unexpected(temp.error());
  if (auto written = temp->write(std::span<const char>(text.data(), text.size())); !written)
    return written;
  // Some write errors show only at close, so this comes before the rename and a failure leaves the
  // target untouched.
  if (auto closed = temp->close(); !closed) return closed;
  if (auto renamed = temp->rename_to(path); !renamed)
    return std::unexpected(renamed.error().message());
  return {};
}

}  // namespace infra
