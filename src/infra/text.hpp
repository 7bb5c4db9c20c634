#pragma once
// Small text helpers shared by the launcher's modules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace infra::text {

// The text without Unicode white space (the White_Space property) at either end. Ill-formed
// UTF-8 is never white space, so it stays.
std::string_view trim(std::string_view text);

// The text with ASCII capitals made small; every other byte stays.
std::string ascii_lower(std::string_view text);

// The text in full Unicode lower case (root locale); ill-formed bytes become U+FFFD.
std::string unicode_lower(std::string_view text);

// True when both texts have the same bytes once ASCII capitals are made small.
bool equals_ascii_ci(std::string_view a, std::string_view b);

// Every occurrence of `from` replaced by `to`, left to right; what `to` puts in is not scanned.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// A text from another program's file made fit to show and keep: control characters (U+0000 to
// U+001F, U+007F to U+009F) left out, ill-formed bytes as U+FFFD, and cut after at most
// `max_bytes` bytes, between two characters.
std::string clean_label(std::string_view text, std::size_t max_bytes);

// The most characters of a body's text that a message quotes.
inline constexpr std::size_t MAX_EXCERPT_CHARS = 300;

// A response body as a message quotes it: every live secret masked (platform/diagnostics.hpp),
// markup left out (tags, comments, and what script and style elements hold; the common character
// references read), control characters and runs of white space made one blank, ill-formed UTF-8
// replaced, trimmed, and cut after `max_chars` characters with "…". A JSON or plain-text body of
// one short line stays as it came.
std::string excerpt(std::string_view body, std::size_t max_chars = MAX_EXCERPT_CHARS);

// A bound in bytes as messages give it: "8 ГиБ", "512 МиБ", "64 КиБ" when it is a whole number
// of them, else "N байт" (the words of platform/file_read, whose refusals below this layer give
// them too).
std::string size_text(std::uint64_t bytes);

}  // namespace infra::text
