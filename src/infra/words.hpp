#pragma once
// Splitting a text into its words: runs of Unicode white space separate them, and no empty word
// comes from the ends.
#include <string_view>
#include <vector>

namespace infra::words {

// The words in order, as views into `text`. Ill-formed UTF-8 is never white space.
std::vector<std::string_view> split_whitespace(std::string_view text);

}  // namespace infra::words
