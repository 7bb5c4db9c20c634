#include "services/export/progress.hpp"

#include <nlohmann/json.hpp>

namespace services::build_export {

void emit_export_progress(app::EventSink& events, std::uint64_t bytes_written,
                          std::string_view current_file, std::uint64_t total_bytes) {
  // nlohmann's object keeps its keys sorted, the order the payload is printed in.
  const nlohmann::json payload = {{"bytes_written", bytes_written},
                                  {"current_file", current_file},
                                  {"total_bytes", total_bytes}};
  events.emit(EXPORT_PROGRESS_EVENT, payload.dump());
}

}  // namespace services::build_export
