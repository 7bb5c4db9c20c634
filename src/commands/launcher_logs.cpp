#include "commands/launcher_logs.hpp"

#include <optional>
#include <string_view>

#include "infra/file_text.hpp"

namespace commands::launcher_logs {
namespace {

// Missing, unreadable (a folder of that name, for one), past its bound or not UTF-8: no log.
std::optional<std::string> read_log() {
  auto text = infra::file_text::read_text("launcher.log", infra::body_bounds::File::launcher_log);
  if (!text) return std::nullopt;
  return std::move(*text);
}
std::string log_or(std::string_view fallback) {
  if (auto text = read_log()) return std::move(*text);
  return std::string(fallback);
}

}  // namespace

std::string get_launcher_logs() { return log_or("Логи пусты"); }
std::string get_launcher_logs_file() { return log_or("Логи пусты или файл не найден"); }

}  // namespace commands::launcher_logs
