#pragma once
// What the bridge tells: "lan-bridge-status" and "lan-bridge-data" events to every window, and
// its one-line diagnostics on standard error.
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::game::runtime::lan_bridge {

void emit_status(app::EventSink& sink, const std::string& session_id, std::string_view state,
                 std::optional<std::string> detail = std::nullopt);

// `bytes` goes out as standard Base64.
void emit_data(app::EventSink& sink, const std::string& session_id, std::string_view bytes);

// "[LanBridge:{id}] {text}"
void diagnostic(const std::string& session_id, std::string_view text);
// One whole line, for the line that names no session.
void diagnostic_line(std::string_view line);

}  // namespace services::game::runtime::lan_bridge
