#pragma once
// Sends an aggregator's figures to every window as "download-progress". Called by the command
// layer, which owns the application handle; the engine itself never sees it.
#include "app/event_sink.hpp"
#include "services/game/runtime/downloads/progress.hpp"

namespace services::game::runtime::downloads {

// The handle must outlive the aggregator that uses the result.
DownloadProgress::Emit emit_to(app::EventSink& app);

}  // namespace services::game::runtime::downloads
