/*
 * Cuts a game's output stream into lines and passes on those the console filter keeps. The line
 * splitting runs on the calling thread and knows only its callback. The starter gives it a
 * detached thread that owns the stream and a callback that filters and logs.
 */
#include "services/game/launcher/process/output_reader.hpp"

#include <thread>

#include "infra/utf8.hpp"
#include "services/game/console.hpp"
#include "services/game/console_filter.hpp"

namespace services::game::launcher::process {

void read_lines(platform::PipeReader& stream, const std::function<void(std::string)>& on_line) {
  // Holds the bytes after the last newline, so a line or a multi-byte character split between two
  // reads is whole before its UTF-8 check.
  std::string pending;
  char buffer[READ_BUFFER_BYTES];
  auto deliver = [&](std::string_view raw) {
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    on_line(infra::utf8::is_valid(raw) ? std::string(raw) : infra::utf8::to_lossy(raw));
  };
  for (;;) {
    auto n = stream.read(buffer, sizeof buffer);
    if (!n || *n == 0) break;
    pending.append(buffer, *n);
    std::size_t start = 0;
    // With "ab\ncd" pending, "ab" is delivered, `start` becomes 3 and "cd" stays for the next
    // read.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
      deliver(std::string_view(pending).substr(start, end - start));
      start = end + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) deliver(pending);
  stream.close();
}

void start_output_reader(app::EventSink& app, platform::PipeReader stream, std::string source) {
  std::thread([&app, stream = std::move(stream), source = std::move(source)]() mutable {
    read_lines(stream, [&](std::string line) {
      if (console_filter::is_game_console_line_important(line, source))
        console::log_to_console(app, line, source);
    });
  }).detach();
}

}  // namespace services::game::launcher::process
