/*
 * Compiles ignore patterns written in the gitignore manner and decides whether a relative path is
 * excluded. build normalises each pattern's text, expand_ignore turns it into one token sequence
 * per brace choice, and place_double_stars_ignore settles what each "**" means. excluded then asks
 * decide about the path and, while no pattern answers, about each parent folder. IgnoreRun does
 * the matching, on code points rather than bytes, so "?" takes one whole character of a non-ASCII
 * name.
 */
#include "services/export/ignore_matcher.hpp"

#include <optional>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"

namespace services::build_export {
// Named rather than anonymous: the matcher's own pattern record holds these.
namespace ignore_glob {

enum class IgnoreOp : std::uint8_t {
  literal,
  one,          // "?": one character of a name
  star,         // "*": any run within one name
  deep,         // "**" alone or at the end: anything, "/" included
  dirs,         // "**/": nothing, or any run of whole folder names each ending in "/"
  double_star,  // "**" before its place in the path is known
  cls,
};

// ch is used by literals only; negated and ranges by classes only, where a single character is a
// range with equal ends.
struct IgnoreToken {
  IgnoreOp op = IgnoreOp::literal;
  char32_t ch = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

using IgnoreSequence = std::vector<IgnoreToken>;

IgnoreToken ignore_op(IgnoreOp op) {
  IgnoreToken t;
  t.op = op;
  return t;
}

IgnoreToken ignore_literal(char32_t c) {
  IgnoreToken t;
  t.ch = c;
  return t;
}

struct IgnoreGlobError {
  std::string reason;
};

std::string ignore_utf8_of(char32_t c) {
  std::string out;
  infra::utf8::append(out, c);
  return out;
}

// Reads "[...]" starting after the "["; none when the class never closes (the "[" is then an
// ordinary character).
std::expected<std::optional<IgnoreToken>, IgnoreGlobError> read_class_ignore(
    const std::u32string& p, std::size_t& i) {
  // Work happens on a copy of the position: when the class never closes, i is unchanged and the
  // caller carries on right after the "[".
  std::size_t j = i;
  IgnoreToken token = ignore_op(IgnoreOp::cls);
  if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
    token.negated = true;
    ++j;
  }
  // A "]" in first place is a member, not the end: "[]a]" accepts "]" or "a".
  bool first = true;
  while (j < p.size()) {
    char32_t c = p[j];
    if (c == U']' && !first) {
      i = j + 1;
      return token;
    }
    first = false;
    if (c == U'\\' && j + 1 < p.size()) c = p[++j];
    ++j;
    // A "-" just before the closing "]" is an ordinary member, so "[a-]" accepts "a" and "-".
    if (j + 1 < p.size() && p[j] == U'-' && p[j + 1] != U']') {
      char32_t hi = p[j + 1];
      j += 2;
      if (hi == U'\\' && j < p.size()) hi = p[j++];
      if (hi < c)
        return std::unexpected(IgnoreGlobError{"invalid range; '" + ignore_utf8_of(c) + "' > '" +
                                               ignore_utf8_of(hi) + "'"});
      token.ranges.emplace_back(c, hi);
    } else {
      token.ranges.emplace_back(c, c);
    }
  }
  return std::nullopt;
}

// Every spelling of the pattern, one per choice in its {a,b} groups (groups do not nest).
std::expected<std::vector<IgnoreSequence>, IgnoreGlobError> expand_ignore(const std::u32string& p) {
  // Starts with one empty spelling, not none, so that tokens have something to be added to.
  std::vector<IgnoreSequence> done{IgnoreSequence{}};
  std::vector<IgnoreSequence> alternatives;  // of the open group; its last one is being read
  bool in_group = false;
  auto add = [&](IgnoreToken t) {
    if (in_group)
      alternatives.back().push_back(std::move(t));
    else
      for (IgnoreSequence& s : done) s.push_back(t);
  };
  for (std::size_t i = 0; i < p.size();) {
    const char32_t c = p[i];
    if (c == U'\\') {
      if (i + 1 >= p.size()) return std::unexpected(IgnoreGlobError{"dangling '\\'"});
      add(ignore_literal(p[i + 1]));
      i += 2;
    } else if (c == U'*') {
      std::size_t j = i;
      while (j < p.size() && p[j] == U'*') ++j;
      add(ignore_op(j - i >= 2 ? IgnoreOp::double_star : IgnoreOp::star));
      i = j;
    } else if (c == U'?') {
      add(ignore_op(IgnoreOp::one));
      ++i;
    } else if (c == U'[') {
      ++i;
      auto cls = TRY(read_class_ignore(p, i));
      add(cls ? std::move(*cls) : ignore_literal(U'['));
    } else if (c == U'{') {
      if (in_group)
        return std::unexpected(IgnoreGlobError{"nested alternate groups are not allowed"});
      in_group = true;
      alternatives.assign(1, IgnoreSequence{});
      ++i;
    } else if (c == U'}' && in_group) {
      // Each spelling so far is joined with each alternative: "*.{log,tmp}" gives "*.log" and
      // "*.tmp", and a further group of three would make six.
      std::vector<IgnoreSequence> product;
      for (const IgnoreSequence& head : done)
        for (const IgnoreSequence& tail : alternatives) {
          IgnoreSequence s = head;
          s.insert(s.end(), tail.begin(), tail.end());
          product.push_back(std::move(s));
        }
      done = std::move(product);
      in_group = false;
      ++i;
    } else if (c == U',' && in_group) {
      alternatives.emplace_back();
      ++i;
    } else {
      add(ignore_literal(c));
      ++i;
    }
  }
  if (in_group) return std::unexpected(IgnoreGlobError{"unclosed alternate group; missing '}'"});
  return done;
}

bool ignore_is_slash(const IgnoreSequence& s, std::size_t i) {
  return i < s.size() && s[i].op == IgnoreOp::literal && s[i].ch == U'/';
}

// "**" means folders only as a whole path component; anywhere else it is a plain "*".
IgnoreSequence place_double_stars_ignore(const IgnoreSequence& in) {
  IgnoreSequence out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i].op != IgnoreOp::double_star) {
      out.push_back(in[i]);
      continue;
    }
    const bool starts = i == 0 || ignore_is_slash(in, i - 1);
    const bool ends = i + 1 == in.size() || ignore_is_slash(in, i + 1);
    if (!starts || !ends) {
      out.push_back(ignore_op(IgnoreOp::star));
    } else if (i + 1 == in.size()) {
      out.push_back(ignore_op(IgnoreOp::deep));
    } else {
      out.push_back(ignore_op(IgnoreOp::dirs));
      ++i;  // the "/" after it belongs to the folders matched
    }
  }
  return out;
}

bool in_class_ignore(const IgnoreToken& t, char32_t c) {
  bool hit = false;
  for (const auto& [lo, hi] : t.ranges) hit = hit || (lo <= c && c <= hi);
  return hit != t.negated;
}

// Backtracking match of one spelling against one path. failed_ marks pairs of token and path
// position already known to fail, so each pair is worked out once at most and stacked stars do not
// blow up the time. Both arguments are held by reference and must outlive the run.
class IgnoreRun {
 public:
  IgnoreRun(const IgnoreSequence& s, const std::u32string& path)
      : s_(s), p_(path), failed_((s.size() + 1) * (path.size() + 1), false) {}

  bool at(std::size_t ti, std::size_t si) {
    if (ti == s_.size()) return si == p_.size();
    // One row per token, each path length plus one wide: for a 9-character path, token 2 at
    // position 3 is slot 23. The vector is not resized, so the reference survives the recursion.
    std::vector<bool>::reference failed = failed_[ti * (p_.size() + 1) + si];
    if (failed) return false;
    const bool ok = step(ti, si);
    if (!ok) failed = true;
    return ok;
  }

 private:
  bool step(std::size_t ti, std::size_t si) {
    const IgnoreToken& t = s_[ti];
    const bool more = si < p_.size();
    switch (t.op) {
      case IgnoreOp::literal:
        return more && p_[si] == t.ch && at(ti + 1, si + 1);
      case IgnoreOp::one:
        return more && p_[si] != U'/' && at(ti + 1, si + 1);
      case IgnoreOp::cls:
        return more && p_[si] != U'/' && in_class_ignore(t, p_[si]) && at(ti + 1, si + 1);
      case IgnoreOp::star:
        // Tries the empty run first and lengthens it; a "/" may follow the run but not be part of
        // it.
        for (std::size_t k = si;; ++k) {
          if (at(ti + 1, k)) return true;
          if (k == p_.size() || p_[k] == U'/') return false;
        }
      case IgnoreOp::deep:
      case IgnoreOp::double_star:
        for (std::size_t k = si; k <= p_.size(); ++k)
          if (at(ti + 1, k)) return true;
        return false;
      case IgnoreOp::dirs:
        if (at(ti + 1, si)) return true;
        for (std::size_t k = si + 1; k <= p_.size(); ++k)
          if (p_[k - 1] == U'/' && at(ti + 1, k)) return true;
        return false;
    }
    return false;
  }

  const IgnoreSequence& s_;
  const std::u32string& p_;
  std::vector<bool> failed_;
};

}  // namespace ignore_glob

struct IgnoreMatcher::Pattern {
  std::vector<ignore_glob::IgnoreSequence> spellings;
  bool reinclude = false;
  bool folders_only = false;

  bool matches(const std::u32string& path) const {
    for (const ignore_glob::IgnoreSequence& s : spellings)
      if (ignore_glob::IgnoreRun(s, path).at(0, 0)) return true;
    return false;
  }
};

IgnoreMatcher::IgnoreMatcher(std::vector<Pattern> patterns) : patterns_(std::move(patterns)) {}
// Defined here, where Pattern is complete, because destroying a vector of it needs the full type.
IgnoreMatcher::IgnoreMatcher(IgnoreMatcher&&) noexcept = default;
IgnoreMatcher& IgnoreMatcher::operator=(IgnoreMatcher&&) noexcept = default;
IgnoreMatcher::~IgnoreMatcher() = default;

std::expected<IgnoreMatcher, std::string> IgnoreMatcher::build(
    const std::vector<std::string>& patterns) {
  std::vector<Pattern> built;
  for (const std::string& raw : patterns) {
    const std::string_view trimmed = infra::text::trim(raw);
    if (trimmed.empty() || trimmed.starts_with('#')) continue;
    std::u32string p = infra::utf8::code_points(trimmed);
    Pattern pattern;
    // A backslash before a leading "!" or "#" makes that character ordinary, so "\!a" matches the
    // name "!a".
    if (p.starts_with(U"\\!") || p.starts_with(U"\\#")) {
      p.erase(0, 1);
    } else if (p.starts_with(U'!')) {
      pattern.reinclude = true;
      p.erase(0, 1);
    }
    bool anchored = false;
    if (p.starts_with(U'/')) {
      anchored = true;
      p.erase(0, 1);
    }
    if (p.ends_with(U'/')) {
      pattern.folders_only = true;
      p.pop_back();
      // In "logs\/" the backslash belonged to the removed slash and would otherwise be left
      // dangling.
      if (p.ends_with(U'\\')) p.pop_back();
    }
    // A bare name matches at any depth; a path with a "/" inside is taken from the root.
    if (!anchored && p.find(U'/') == std::u32string::npos && !p.starts_with(U"**/"))
      p.insert(0, U"**/");
    // "dir/**" is what is inside the folder, not the folder itself.
    if (p.ends_with(U"/**")) p += U"/*";
    auto spellings = ignore_glob::expand_ignore(p);
    if (!spellings)
      return std::unexpected("error parsing glob '" + std::string(trimmed) +
                             "': " + spellings.error().reason);
    // Done per spelling, since a brace choice can change what stands beside the stars: "{a/,b}**"
    // gives "a/" with anything after it, but "b" with a plain star.
    for (const ignore_glob::IgnoreSequence& s : *spellings)
      pattern.spellings.push_back(ignore_glob::place_double_stars_ignore(s));
    built.push_back(std::move(pattern));
  }
  return IgnoreMatcher(std::move(built));
}

// Gives 1 for excluded, 0 for brought back by "!", -1 when no pattern matches. The search runs
// from the end, so the last matching pattern wins.
int IgnoreMatcher::decide(const std::u32string& path, PathKind kind) const {
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->folders_only && kind != PathKind::folder) continue;
    if (it->matches(path)) return it->reinclude ? 0 : 1;
  }
  return -1;
}

bool IgnoreMatcher::excluded(std::string_view relative, PathKind kind) const {
  std::u32string path = infra::utf8::code_points(relative);
  // With "logs/", logs/old/a.txt gets no answer, nor does logs/old, but logs does and the file is
  // excluded. The path's own match comes before its parents', so a later "!logs/keep.txt" saves
  // that file when it is ticked itself; a walk does not enter the excluded folder.
  for (;;) {
    const int decision = decide(path, kind);
    if (decision >= 0) return decision == 1;
    const auto slash = path.rfind(U'/');
    if (slash == std::u32string::npos) return false;
    path.resize(slash);
    kind = PathKind::folder;
  }
}

}  // namespace services::build_export
