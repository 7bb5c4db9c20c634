/*
 * Scans the text for version tags from left to right, without parsing XML, and collects copies of
 * what they enclose.
 */
#include "services/game/versions/maven_metadata.hpp"

#include "infra/text.hpp"

namespace services::game::versions {

std::vector<std::string> parse_maven_metadata_versions(std::string_view document) {
  static constexpr std::string_view open = "<version>";
  static constexpr std::string_view close = "</version>";
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t start = document.find(open, at);
    if (start == std::string_view::npos) break;
    const std::size_t text_start = start + open.size();
    const std::size_t end = document.find(close, text_start);
    // With no closing tag from here on, no later opening tag could have one either.
    if (end == std::string_view::npos) break;
    const std::string_view value = infra::text::trim(document.substr(text_start, end - text_start));
    if (!value.empty()) out.emplace_back(value);
    // Resumes inside the element, so "<version>a<version>b</version>" still yields "b" after
    // "a<version>b".
    at = text_start;
  }
  return out;
}

}  // namespace services::game::versions
