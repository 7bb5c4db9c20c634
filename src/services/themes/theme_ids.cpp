/*
 * Turns free text into theme ids and ids into folder paths; an id gets a path only when it passes
 * as a single path component.
 */
#include <unicode/uchar.h>

#include <random>

#include "app/path_component.hpp"
#include "infra/utf8.hpp"
#include "services/themes/themes.hpp"

namespace services::themes {

namespace {

bool theme_id_keeps(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string theme_id_from(std::string_view text, std::string_view also_kept) {
  std::string out;
  for (const char32_t c : infra::utf8::code_points(text)) {
    // The range test must precede the cast, which could otherwise narrow a larger code point to
    // some ASCII character in `also_kept`.
    const bool kept = theme_id_keeps(c) || c == U'_' ||
                      (c < 0x80 && also_kept.find(static_cast<char>(c)) != std::string_view::npos);
    // Each refused code point becomes its own hyphen, and runs are not merged: "a!?b" gives
    // "a--b".
    infra::utf8::append(out, kept ? c : U'-');
  }
  return out;
}

std::string random_theme_id() {
  std::random_device device;
  std::uniform_int_distribution<std::uint32_t> any;
  return "theme-" + std::to_string(any(device));
}

std::optional<std::filesystem::path> theme_folder(const std::filesystem::path& themes,
                                                  std::string_view id) {
  if (!app::paths::validate_path_component(id)) return std::nullopt;
  return themes / std::filesystem::path(std::string(id));
}

}  // namespace services::themes
