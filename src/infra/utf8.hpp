#pragma once
// UTF-8 checks for text read from files and for file names that must become valid text.
#include <string>
#include <string_view>

namespace infra::utf8 {

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or truncated sequences).
bool is_valid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string to_lossy(std::string_view bytes);

// The code points of the text, ill-formed sequences as U+FFFD.
std::u32string code_points(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append(std::string& out, char32_t code_point);

// True when every code point is Unicode white space (so an empty text is blank too).
// Ill-formed bytes count as not blank.
bool is_blank(std::string_view text);

// The longest start of the text of at most `max_bytes` bytes that ends between two characters
// (a cut never splits the bytes of one).
std::string_view cut_to(std::string_view text, std::size_t max_bytes);

}  // namespace infra::utf8
