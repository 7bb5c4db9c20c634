#include "shell/window_state.hpp"

#include <fstream>
#include <sstream>

#include "app/application_id.hpp"
#include "infra/fs_atomic.hpp"

namespace shell::window_state {

std::expected<std::filesystem::path, std::string> state_file_path() {
  auto folder = app::application_id::config_folder();
  if (!folder) return std::unexpected("window state: no configuration folder");
  return *folder / FILE_NAME;
}

StateFile load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  auto states = json::read<StateFile>(text.str());
  return states ? std::move(*states) : StateFile{};
}

std::expected<void, std::string> save(const std::filesystem::path& file, const StateFile& states) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    return std::unexpected("window state: cannot create " + file.parent_path().string() + ": " +
                           ec.message());
  return infra::fs_atomic::write_atomic(file, json::write_pretty(states));
}

}  // namespace shell::window_state
