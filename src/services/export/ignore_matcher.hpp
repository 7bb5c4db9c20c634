#pragma once
// Ignore patterns in gitignore form, matched against "/"-separated paths relative to the build
// folder: "*" and "?" stay within one name, "**" spans folders, [a-z] classes, {a,b}
// alternatives, "\" escapes, a trailing "/" for folders only, "!" re-includes, and the pattern
// added last decides.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace services::build_export {

enum class PathKind : std::uint8_t { file, folder };

class IgnoreMatcher {
 public:
  // Patterns are trimmed; blank ones and "#" comments are left out. An invalid pattern fails
  // with "error parsing glob '{pattern}': {reason}".
  static std::expected<IgnoreMatcher, std::string> build(const std::vector<std::string>& patterns);

  IgnoreMatcher(IgnoreMatcher&&) noexcept;
  IgnoreMatcher& operator=(IgnoreMatcher&&) noexcept;
  ~IgnoreMatcher();

  // Decided by the path itself or, when no pattern matches it, by its nearest parent folder that
  // one matches; a path that nothing matches stays in.
  bool excluded(std::string_view relative, PathKind kind) const;

 private:
  struct Pattern;
  explicit IgnoreMatcher(std::vector<Pattern> patterns);
  // 1 excluded, 0 re-included, -1 no pattern matches this very path.
  int decide(const std::u32string& path, PathKind kind) const;

  std::vector<Pattern> patterns_;
};

}  // namespace services::build_export
