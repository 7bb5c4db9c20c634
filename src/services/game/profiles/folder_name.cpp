#include "services/game/profiles/folder_name.hpp"

#include <limits>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/text.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxFolderNameBytes = 120;

// Length of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The code point at `text[i]` of `len` bytes; U+FFFD for anything ill-formed.
char32_t decode(std::string_view text, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  if (len == 1) return b(0) < 0x80 ? b(0) : 0xFFFD;
  char32_t cp = b(0) & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  return cp;
}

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

}  // namespace

std::string sanitize_instance_folder_name(std::string_view display_name) {
  std::string replaced;
  replaced.reserve(display_name.size());
  for (std::size_t i = 0; i < display_name.size();) {
    std::size_t len = sequence_length(static_cast<unsigned char>(display_name[i]));
    if (!well_formed_sequence(display_name, i, len)) len = 1;
    const char32_t cp = decode(display_name, i, len);
    if (replaced_by_underscore(cp))
      replaced.push_back('_');
    else
      replaced.append(display_name.substr(i, len));
    i += len;
  }

  std::string name(infra::text::trim(replaced));
  while (!name.empty() && name.back() == '.') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "Build";

  if (name.size() > kMaxFolderNameBytes) {
    std::size_t cut = kMaxFolderNameBytes;
    // Back off continuation bytes so the cut ends on a character boundary.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

std::string first_free_folder_name(const std::string& base,
                                   const std::function<bool(const std::string&)>& taken) {
  std::string candidate = base;
  std::uint32_t n = 1;
  while (taken(candidate)) {
    candidate = base + "-" + std::to_string(n);
    if (n < std::numeric_limits<std::uint32_t>::max()) ++n;
  }
  return candidate;
}

std::string unique_new_instance_folder_name(const fs::path& instances_root,
                                            std::string_view display_name) {
  return first_free_folder_name(
      sanitize_instance_folder_name(display_name),
      [&](const std::string& c) { return infra::fs_query::anything_at(instances_root / c); });
}

}  // namespace services::game::profiles
