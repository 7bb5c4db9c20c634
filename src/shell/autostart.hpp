#pragma once
// Starting the launcher when the user logs in. On Linux this is an XDG autostart entry; the
// application name and the program's own executable (with no extra arguments) are fixed at
// registration.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

class AutoLaunch {
 public:
  virtual ~AutoLaunch() = default;
  virtual std::expected<bool, std::string> is_enabled() const = 0;
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
};

// The autostart entry "{app_name}.desktop" in the user's autostart folder.
class XdgAutoLaunch : public AutoLaunch {
 public:
  // `autostart_dir` is normally $XDG_CONFIG_HOME/autostart.
  XdgAutoLaunch(std::string app_name, std::filesystem::path executable,
                std::filesystem::path autostart_dir);

  // The entry in the user's configuration folder; an error when there is none.
  static std::expected<XdgAutoLaunch, std::string> for_user(std::string app_name,
                                                            std::filesystem::path executable);

  std::expected<bool, std::string> is_enabled() const override;
  std::expected<void, std::string> enable() override;
  std::expected<void, std::string> disable() override;

  std::filesystem::path entry_path() const;

 private:
  std::string app_name_;
  std::filesystem::path executable_;
  std::filesystem::path dir_;
};

// The desktop entry text that starts `executable` with no arguments.
std::string autostart_entry_text(std::string_view app_name,
                                 const std::filesystem::path& executable);

// One Exec argument quoted by the desktop-entry rules, so spaces and special characters in the
// program's path cannot split it or be expanded.
std::string quote_exec_argument(std::string_view argument);

}  // namespace shell
