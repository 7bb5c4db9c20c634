/*
 * Cuts the text line by line, drops lines whose first word begins with "#", and gathers the
 * remaining words in order.
 */
#include "services/java/option_text.hpp"

#include "infra/words.hpp"

namespace services::java::option_text {

std::vector<std::string_view> split_jvm_options(std::string_view text) {
  std::vector<std::string_view> options;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::vector<std::string_view> words = infra::words::split_whitespace(text.substr(0, end));
    // A line's first word begins with its first non-blank character.
    if (!words.empty() && !words.front().starts_with('#'))
      options.insert(options.end(), words.begin(), words.end());
    if (end == std::string_view::npos) break;
    // Each of "\r" and "\n" ends a line, so "\r\n" leaves an empty line between, which gives no
    // words.
    text.remove_prefix(end + 1);
  }
  return options;
}

}  // namespace services::java::option_text
