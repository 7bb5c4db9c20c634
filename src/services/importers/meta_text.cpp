#include "services/importers/meta_text.hpp"

#include <string_view>

namespace services::importers {

std::expected<std::string, std::string> read_meta_text(const std::filesystem::path& file,
                                                       infra::file_text::File kind) {
  auto text = infra::file_text::read_text(file, kind);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text && text->starts_with(kByteOrderMark)) text->erase(0, kByteOrderMark.size());
  return text;
}

}  // namespace services::importers
