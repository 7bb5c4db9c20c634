/*
 * Turns the map of window states into indented JSON and back. Loading has no way to report an
 * error, so a caller cannot tell a first run from an unreadable file, while finding the path and
 * saving return their failures as text.
 */
#include "shell/window_state.hpp"

#include "app/application_id.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"

namespace shell::window_state {

std::expected<std::filesystem::path, std::string> state_file_path() {
  auto folder = app::application_id::config_folder();
  if (!folder) return std::unexpected("window state: no configuration folder");
  return *folder / FILE_NAME;
}

StateFile load(const std::filesystem::path& file) {
  const auto text = infra::file_text::read_text(file, infra::file_text::File::state);
  if (!text) return {};
  auto states = json::read<StateFile>(*text);
  return states ? std::move(*states) : StateFile{};
}

std::expected<void, std::string> save(const std::filesystem::path& file, const StateFile& states) {
  std::error_code ec;
  // A folder that already exists sets no error here, so a repeated save goes on to the write.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    return std::unexpected("window state: cannot create " + file.parent_path().string() + ": " +
                           ec.message());
  return infra::fs_atomic::write_atomic(file, json::write_pretty(states));
}

}  // namespace shell::window_state
