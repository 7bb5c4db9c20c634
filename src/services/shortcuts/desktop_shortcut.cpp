/*
 * Writes an executable desktop entry that starts the launcher with one instance. The instance is
 * looked up first, then the desktop folder is made if needed, and its name goes two ways:
 * sanitized in full as the entry's title, and cut to length as the file name. Values pass through
 * key-file escaping so that they stay on their own line, and the Exec arguments are quoted before
 * that.
 */
#include "services/shortcuts/desktop_shortcut.hpp"

#include <climits>  // NAME_MAX
#include <system_error>

#include "infra/fs_atomic.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "platform/folders.hpp"
#include "services/game/profiles/catalogue.hpp"

namespace services::shortcuts {

namespace fs = std::filesystem;

namespace {

// A key-file string value: backslash and the control characters a line cannot hold.
std::string key_file_escaped(std::string_view value) {
  // A raw line break would end the value and let the rest be read as another line of the entry.
  // The backslash is doubled so that it is not taken for the start of an escape.
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

constexpr std::string_view SUFFIX = " - Quarnel";
constexpr std::string_view EXTENSION = ".desktop";
// The most a free name adds: " (99)".
constexpr std::size_t NUMBER_ROOM = 5;

// The file's name for an instance's name: cut, between two characters, so that with the
// suffix, a number and the extension it fits the room a file system gives one name.
std::string shortcut_file_base(std::string_view instance_name) {
  // Counted in bytes: with a NAME_MAX of 255, as on Linux, 255 - 10 - 5 - 8 leaves 232 for the
  // instance's name. Sanitizing after the cut is fine because "_" is one byte and cannot be longer
  // than the character it replaces.
  const std::size_t room = NAME_MAX - SUFFIX.size() - NUMBER_ROOM - EXTENSION.size();
  return sanitize_shortcut_base_name(infra::utf8::cut_to(instance_name, room)) +
         std::string(SUFFIX);
}

// Tries the plain name, then " (2)" to " (99)", which is what NUMBER_ROOM allows for. When each of
// them is taken, the answer is the plain name again.
fs::path free_shortcut_path(const fs::path& desktop, const std::string& base) {
  const fs::path first = desktop / (base + ".desktop");
  std::error_code ec;
  if (!fs::exists(first, ec)) return first;
  for (int n = 2; n <= 99; ++n) {
    const fs::path candidate = desktop / (base + " (" + std::to_string(n) + ").desktop");
    if (!fs::exists(candidate, ec)) return candidate;
  }
  return first;
}

}  // namespace

// Works on code points, so multi-byte letters pass unchanged: "A/B: C" becomes "A_B_ C".
std::string sanitize_shortcut_base_name(std::string_view name) {
  std::string out;
  for (const char32_t c : infra::utf8::code_points(name)) {
    const bool replaced = c < 0x20 || (c >= 0x7f && c <= 0x9f) ||
                          std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
    infra::utf8::append(out, replaced ? U'_' : c);
  }
  return out;
}

// Two layers of escaping, undone by the reader in reverse order. For a$b the quoting gives "a\$b"
// and the key-file step then doubles the backslash: "a\\$b". A single backslash ends up as four.
// "%" is doubled because Exec uses it for field codes.
std::string desktop_exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return key_file_escaped(quoted);
}

std::expected<std::string, std::string> create_profile_desktop_shortcut(
    std::string_view profile_id, const std::optional<fs::path>& launcher) {
  const std::string id(infra::text::trim(profile_id));
  if (id.empty()) return std::unexpected("Не указан идентификатор сборки");
  const auto profiles = TRY(game::profiles::load_all_instance_profiles());
  const auto found = std::ranges::find(profiles, id, &models::profile::InstanceProfileSummary::id);
  if (found == profiles.end()) return std::unexpected("Сборка не найдена");

  const auto desktop = platform::desktop_dir();
  if (!desktop) return std::unexpected("Не удалось определить папку рабочего стола");
  std::error_code ec;
  // An existing folder is not an error here, so the error code is what tells of a failure.
  fs::create_directories(*desktop, ec);
  if (ec) return std::unexpected("Не удалось создать папку рабочего стола: " + ec.message());
  if (!launcher)
    return std::unexpected("Не удалось определить путь к лаунчеру: система не назвала его");

  const std::string title = sanitize_shortcut_base_name(found->name + std::string(SUFFIX));
  const fs::path path = free_shortcut_path(*desktop, shortcut_file_base(found->name));
  const std::string entry =
      "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + key_file_escaped(title) +
      "\nExec=" + desktop_exec_argument(launcher->string()) + " " +
      desktop_exec_argument("--launch-profile") + " " + desktop_exec_argument(id) +
      "\nTerminal=false\n";
  if (auto written = infra::fs_atomic::replace_whole(path, entry); !written)
    return std::unexpected("Не удалось записать ярлык: " + written.error());
  // Runs after the write because it needs the file in place; 0755 lets the owner write and
  // everyone read and execute.
  fs::permissions(path, fs::perms(0755), fs::perm_options::replace, ec);
  if (ec) return std::unexpected("Не удалось сделать ярлык исполняемым: " + ec.message());
  const std::string text = path.string();
  if (!infra::utf8::is_valid(text)) return std::unexpected("Путь к ярлыку не в UTF-8");
  return text;
}

}  // namespace services::shortcuts
