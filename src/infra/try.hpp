#pragma once
// Propagation of `std::expected<T, std::string>` failures without a hand-written `if` each time.
//   auto text = TRY(read_file(path));          // the value, or return the failure
//   TRY(step("write config", write(path)));    // the failure as "write config: <message>"
#include <expected>
#include <string>
#include <string_view>
#include <utility>

// A GNU statement expression: yields the value of `expr` or returns its error from the caller.
#define TRY(expr)                                                             \
  ({                                                                          \
    auto&& try_result_ = (expr);                                              \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                                           \
  })

namespace infra {

// The same result, its failure prefixed with the step that failed ("step: message").
template <class T>
std::expected<T, std::string> step(std::string_view what, std::expected<T, std::string> result) {
  if (!result) return std::unexpected(std::string(what) + ": " + result.error());
  return result;
}

// Says at the call site that a failure is deliberately not acted on (the reason goes beside it),
// where a bare (void) would hide whether anyone thought about it.
template <class T>
void ignore_failure(const std::expected<T, std::string>&) {}

}  // namespace infra
