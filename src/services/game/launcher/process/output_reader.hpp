#pragma once
// The reader threads of a running game: each carries one output stream, line by line, through
// the console filter to every window as "game-console-line".
#include <functional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "platform/child_process.hpp"

namespace services::game::launcher::process {

inline constexpr std::size_t READ_BUFFER_BYTES = 8192;

// Calls `on_line` for every line of the stream (terminator "\n" or "\r\n" removed; bytes that
// are not UTF-8 become replacement characters) until the stream ends or fails, then closes it.
void read_lines(platform::PipeReader& stream, const std::function<void(std::string)>& on_line);

// Starts a detached thread that reads the stream and emits the lines the console filter keeps,
// with `source` "stdout" or "stderr". The handle must outlive the stream.
void start_output_reader(app::EventSink& app, platform::PipeReader stream, std::string source);

}  // namespace services::game::launcher::process
