#pragma once
// Standard error, where the program's diagnostic lines go. Everything written there passes
// through one writer that masks, by value, every secret the program holds (account and platform
// tokens read from or written to the credential store, the codes, verifiers and tokens of a
// sign-in under way), whatever text surrounds it: a service that echoes a token in a plain-text
// refusal cannot put it in the log. `route_standard_error` sends std::cerr, std::clog and C's
// stderr through it, so no code that writes a line needs to know of the masking.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::diagnostics {

inline constexpr std::string_view MASK = "<redacted>";
// The secrets kept at most; past it the one kept longest is forgotten first. A session renews
// its tokens a few times a day, so this covers weeks of running.
inline constexpr std::size_t MAX_SECRETS = 512;

// Takes `value` as a secret from now on, with the forms a URL, a form or a JSON text give it.
// However short (a user's password may be a few letters), it is masked wherever it appears,
// inside other words too: a line that reads oddly is better than a password in the log.
void keep_secret(std::string_view value);

// A secret text as a store keeps it: each text member of a JSON object (a vault item holding
// several tokens), else the whole text.
void keep_secret_text(std::string_view text);

// The text with every kept secret replaced by MASK, the longest first.
std::string masked(std::string_view text);

// Writes the text to standard error (file descriptor 2), masked, in one go.
void write(std::string_view text);

// From now on std::cerr, std::clog and C's stderr write through `write`, a line at a time (a
// line is written when it ends, or when the stream is flushed). Runs once; later calls do
// nothing.
void route_standard_error();

// Tests: forgets every kept secret.
void forget_secrets_for_tests();

}  // namespace platform::diagnostics
