/*
 * Turns login start on and off by writing, reading and removing one desktop entry file. The file
 * is the only state: the object holds just the name, program path and folder, so is_enabled sees
 * changes made by other programs. enable builds the text with autostart_entry_text, which passes
 * the program path through quote_exec_argument.
 */
#include "shell/autostart.hpp"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "platform/folders.hpp"

namespace shell {
namespace fs = std::filesystem;

XdgAutoLaunch::XdgAutoLaunch(std::string app_name, fs::path executable, fs::path autostart_dir)
    : app_name_(std::move(app_name)),
      executable_(std::move(executable)),
      dir_(std::move(autostart_dir)) {}

// Only works out the path; the autostart folder is created by enable.
std::expected<XdgAutoLaunch, std::string> XdgAutoLaunch::for_user(std::string app_name,
                                                                  fs::path executable) {
  auto config = platform::config_dir();
  if (!config) return std::unexpected("autostart: no user configuration folder");
  return XdgAutoLaunch(std::move(app_name), std::move(executable), *config / "autostart");
}

fs::path XdgAutoLaunch::entry_path() const { return dir_ / (app_name_ + ".desktop"); }

// A missing entry, or something other than a regular file, counts as off; an entry that exists but
// cannot be read is an error, not "off".
std::expected<bool, std::string> XdgAutoLaunch::is_enabled() const {
  std::error_code ec;
  const auto status = fs::status(entry_path(), ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return std::unexpected("autostart: cannot read " + entry_path().string() + ": " + ec.message());
  if (!fs::is_regular_file(status)) return false;
  const auto text =
      infra::file_text::read_bytes(entry_path(), infra::file_text::File::autostart_entry);
  if (!text)
    return std::unexpected("autostart: cannot read " + entry_path().string() + ": " + text.error());
  std::istringstream in(*text);
  // A session manager that switches an entry off marks it hidden instead of removing it.
  std::string line;
  while (std::getline(in, line)) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

std::expected<void, std::string> XdgAutoLaunch::enable() {
  // A newline in the path would end the Exec line and turn the rest into another key. The bytes
  // are taken as unsigned so that UTF-8 bytes from 0x80 up do not compare as negative and get
  // refused.
  for (unsigned char c : executable_.string()) {
    if (c < 0x20 || c == 0x7f)
      return std::unexpected("autostart: the program path holds a control character");
  }
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return std::unexpected("autostart: cannot create " + dir_.string() + ": " + ec.message());
  if (auto written = infra::fs_atomic::write_replacing(
          entry_path(), autostart_entry_text(app_name_, executable_));
      !written)
    return std::unexpected("autostart: cannot write " + entry_path().string() + ": " +
                           written.error());
  return {};
}

std::expected<void, std::string> XdgAutoLaunch::disable() {
  std::error_code ec;
  fs::remove(entry_path(), ec);
  // An entry that is already gone counts as success, so disable can be repeated.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return std::unexpected("autostart: cannot remove " + entry_path().string() + ": " +
                           ec.message());
  return {};
}

std::string quote_exec_argument(std::string_view argument) {
  // Inside the quotes ", `, $ and \ take a backslash; the key-file layer then doubles every
  // backslash, and % is doubled so it is not read as a field code.
  std::string quoted = "\"";
  for (char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        // Two backslashes reach the file: the key-file layer reads them as one, which then escapes
        // the character. The path /opt/a$b is written as "/opt/a\\$b".
        quoted += "\\\\";
        quoted += c;
        break;
      case '\\':
        // A literal backslash needs two inside the quotes, and the key-file layer doubles those to
        // four.
        quoted += "\\\\\\\\";
        break;
      case '%':
        quoted += "%%";
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

// Writes neither of the marks is_enabled looks for, so enabling an entry that was switched off
// makes it read as on again.
std::string autostart_entry_text(std::string_view app_name, const fs::path& executable) {
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Version=1.0\n"
      << "Name=" << app_name << "\n"
      << "Comment=" << app_name << " startup script\n"
      << "Exec=" << quote_exec_argument(executable.string()) << "\n"
      << "StartupNotify=false\n"
      << "Terminal=false\n";
  return out.str();
}

}  // namespace shell
