/*
 * Turns display names into folder names and takes those names on disk. Sanitising walks the name
 * one UTF-8 sequence at a time, so multi-byte letters are kept whole. Claiming relies on mkdir,
 * which tests and takes a name in one step. Moves first claim an empty folder the same way and
 * then rename over it, so they share the guarantee that nothing already there is replaced.
 */
#include "services/game/profiles/folder_name.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include "infra/temp_file.hpp"  // system_text
#include "infra/text.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

// Counted in bytes, so a Cyrillic name keeps at most 60 letters. The "-n" suffix is added after
// the cut and may go beyond it.
constexpr std::size_t kMaxFolderNameBytes = 120;

// Length of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  // 0xC0 and 0xC1 could only start overlong forms, so they count as stray, like the continuation
  // bytes below them.
  if (lead >= 0xC2) return 2;
  return 1;
}

// The code point at `text[i]` of `len` bytes; U+FFFD for anything ill-formed.
char32_t decode(std::string_view text, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  if (len == 1) return b(0) < 0x80 ? b(0) : 0xFFFD;
  // The mask drops the length bits of the lead byte. For D0 96: 0xD0 & 0x1F is 0x10, shifted by 6
  // gives 0x400, and 0x16 from the second byte makes U+0416. The caller must have checked the
  // sequence, as nothing here tests its bounds.
  char32_t cp = b(0) & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  return cp;
}

// Takes code points, not bytes: 0x85 is a control character as U+0085, but also the second byte of
// the letter D0 85, which must stay.
bool replaced_by_underscore(char32_t cp) {
  switch (cp) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
  }
}

bool well_formed_sequence(std::string_view text, std::size_t i, std::size_t len) {
  if (i + len > text.size()) return false;
  for (std::size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
  return true;
}

// `base` for 0, else "base-n".
std::string numbered(const std::string& base, std::uint32_t n) {
  return n == 0 ? base : base + "-" + std::to_string(n);
}

// Moves `folder` over the empty folder this process has just made at `claimed`.
bool move_over_claimed(const fs::path& folder, const fs::path& claimed) {
  // POSIX rename replaces a directory only while it is empty, so files put into `claimed`
  // meanwhile make the move fail instead of being lost. The remove afterwards likewise deletes
  // only an empty folder.
  std::error_code ec;
  fs::rename(folder, claimed, ec);
  if (!ec) return true;
  fs::remove(claimed, ec);
  return false;
}

}  // namespace

std::string sanitize_instance_folder_name(std::string_view display_name) {
  std::string replaced;
  replaced.reserve(display_name.size());
  for (std::size_t i = 0; i < display_name.size();) {
    std::size_t len = sequence_length(static_cast<unsigned char>(display_name[i]));
    // A broken or truncated sequence gives up one byte only, so the next valid character is still
    // read from its own start.
    if (!well_formed_sequence(display_name, i, len)) len = 1;
    const char32_t cp = decode(display_name, i, len);
    if (replaced_by_underscore(cp))
      replaced.push_back('_');
    else
      replaced.append(display_name.substr(i, len));
    i += len;
  }

  // Dots go before spaces because a dot can hide a space: "Pack . " is trimmed to "Pack .", then
  // "Pack ", then "Pack".
  std::string name(infra::text::trim(replaced));
  while (!name.empty() && name.back() == '.') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "Build";

  if (name.size() > kMaxFolderNameBytes) {
    // With one ASCII letter and 60 two-byte ones (121 bytes), byte 120 is the last letter's second
    // half, so the cut moves to 119 and drops that letter whole.
    std::size_t cut = kMaxFolderNameBytes;
    // Back off continuation bytes so the cut ends on a character boundary.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

// Nothing is reserved here: the answer is only as current as `taken`, unlike claim_new_folder,
// which creates what it returns.
std::string first_free_folder_name(const std::string& base,
                                   const std::function<bool(const std::string&)>& taken) {
  std::uint32_t n = 0;
  std::string candidate = base;
  while (taken(candidate)) {
    if (n < std::numeric_limits<std::uint32_t>::max()) ++n;
    candidate = numbered(base, n);
  }
  return candidate;
}

std::expected<fs::path, std::string> claim_new_folder(const fs::path& root,
                                                      const std::string& base) {
  for (std::uint32_t n = 0; n < std::numeric_limits<std::uint32_t>::max(); ++n) {
    fs::path candidate = root / numbered(base, n);
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    // Only a taken name leads to the next number; a missing root or a denied write would fail for
    // every number, so it ends the search at once.
    if (errno != EEXIST) return std::unexpected(infra::system_text(errno));
  }
  return std::unexpected(infra::system_text(EEXIST));
}

bool move_folder_to_new(const fs::path& folder, const fs::path& target) {
  // The order matters: when mkdir fails, the rename and its clean-up are never reached, so a
  // folder already at the target is not touched.
  return ::mkdir(target.c_str(), 0777) == 0 && move_over_claimed(folder, target);
}

std::optional<fs::path> move_folder_to_new_name(const fs::path& folder, const std::string& base) {
  // `folder` must not end in a slash, as parent_path would then give the folder itself instead of
  // the one around it.
  auto claimed = claim_new_folder(folder.parent_path(), base);
  if (!claimed || !move_over_claimed(folder, *claimed)) return std::nullopt;
  return std::move(*claimed);
}

std::expected<fs::path, std::string> claim_new_instance_folder(const fs::path& instances_root,
                                                               std::string_view display_name) {
  return claim_new_folder(instances_root, sanitize_instance_folder_name(display_name));
}

}  // namespace services::game::profiles
