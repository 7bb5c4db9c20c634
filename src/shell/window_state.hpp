#pragma once
// Window size, position and state kept between runs in ".window-state.json" of the
// application's configuration folder, one entry per window label.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace shell::window_state {

inline constexpr std::string_view FILE_NAME = ".window-state.json";

struct WindowState {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;

  static constexpr std::string_view json_name = "WindowState";
  static constexpr auto json_fields() {
    using W = WindowState;
    return std::tuple{json::defaulted("width", &W::width),
                      json::defaulted("height", &W::height),
                      json::defaulted("x", &W::x),
                      json::defaulted("y", &W::y),
                      json::defaulted("maximized", &W::maximized),
                      json::defaulted("visible", &W::visible),
                      json::defaulted("decorated", &W::decorated),
                      json::defaulted("fullscreen", &W::fullscreen)};
  }
};

using StateFile = std::map<std::string, WindowState>;

// The state file's path; an error when there is no configuration folder.
std::expected<std::filesystem::path, std::string> state_file_path();

// The saved states; empty when the file is missing or broken.
StateFile load(const std::filesystem::path& file);
std::expected<void, std::string> save(const std::filesystem::path& file, const StateFile& states);

}  // namespace shell::window_state
