#include "commands/launcher_logs.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

#include "infra/utf8.hpp"

namespace commands::launcher_logs {
namespace {

std::optional<std::string> read_log() {
  std::FILE* f = std::fopen("launcher.log", "rb");
  if (!f) return std::nullopt;
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // A read error (a folder of that name, for one) counts as no log.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || !infra::utf8::is_valid(text)) return std::nullopt;
  return text;
}

std::string log_or(std::string_view fallback) {
  if (auto text = read_log()) return std::move(*text);
  return std::string(fallback);
}

}  // namespace

std::string get_launcher_logs() { return log_or("Логи пусты"); }
std::string get_launcher_logs_file() { return log_or("Логи пусты или файл не найден"); }

}  // namespace commands::launcher_logs
