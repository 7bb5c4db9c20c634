#pragma once
// The "export-progress" event: bytes handed to the archive so far, what is being done, and the
// planned total. Delivery failures are not the export's concern.
#include <cstdint>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::build_export {

inline constexpr std::string_view EXPORT_PROGRESS_EVENT = "export-progress";
inline constexpr std::string_view EXPORT_FINISHED_EVENT = "export-finished";

void emit_export_progress(app::EventSink& events, std::uint64_t bytes_written,
                          std::string_view current_file, std::uint64_t total_bytes);

}  // namespace services::build_export
