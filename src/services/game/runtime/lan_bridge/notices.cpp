/*
 * Turns what the session tasks report into JSON events for the sink and into lines on standard
 * error. Session diagnostics get their prefix here and then go through diagnostic_line, which
 * shows each line to the optional observer before printing it. The observer lives in one slot
 * behind a mutex, since it may be set on one thread while another prints.
 */
#include "services/game/runtime/lan_bridge/notices.hpp"

#include <cstdio>
#include <functional>
#include <mutex>

#include "infra/base64.hpp"
#include "models/events.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

struct ObserverSlot {
  std::mutex mutex;
  std::function<void(std::string_view)> observer;
};

ObserverSlot& observer_slot() {
  static ObserverSlot slot;
  return slot;
}

}  // namespace

void set_diagnostic_observer(std::function<void(std::string_view line)> observer) {
  std::lock_guard guard(observer_slot().mutex);
  observer_slot().observer = std::move(observer);
}

void emit_status(app::EventSink& sink, const std::string& session_id, std::string_view state,
                 std::optional<std::string> detail) {
  const models::events::LanBridgeStatusPayload payload{session_id, std::string(state),
                                                       std::move(detail)};
  sink.emit(payload.event_name, models::events::to_json(payload));
}

void emit_data(app::EventSink& sink, const std::string& session_id, std::string_view bytes) {
  // The payload carries text, so raw bytes are encoded first: the two bytes "Hi" go out as "SGk=".
  const models::events::LanBridgeDataPayload payload{session_id, infra::base64::encode(bytes)};
  sink.emit(payload.event_name, models::events::to_json(payload));
}

void diagnostic(const std::string& session_id, std::string_view text) {
  diagnostic_line("[LanBridge:" + session_id + "] " + std::string(text));
}

void diagnostic_line(std::string_view line) {
  std::function<void(std::string_view)> observer;
  {
    std::lock_guard guard(observer_slot().mutex);
    // Copied so that the call below runs without the slot's lock: an observer may then replace
    // itself without deadlock, but one just replaced can still receive a line already under way.
    observer = observer_slot().observer;
  }
  if (observer) observer(line);
  // One write per line, so lines of sessions on different threads do not interleave.
  const std::string whole = std::string(line) + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stderr);
}

}  // namespace services::game::runtime::lan_bridge
