#pragma once
// Writes what games owe their instances (profiles::owed_records), and what an earlier run's exit
// kept for this start (profiles::write_kept_owed_records), once another writer lets go of them,
// on a thread of its own that runs while anything is owed and tries each instance's hold again at
// a short interval; each record it writes is announced. It never keeps a game's watcher or a
// launch waiting.
#include <chrono>

#include "app/event_sink.hpp"

namespace services::game::launcher::process {

inline constexpr std::chrono::milliseconds OWED_RETRY{500};

// Starts the thread when anything is owed or kept, unless it runs (the start-up step calls it
// for what the last run kept). The handle must outlive it (the
// program's lives to the end).
void write_owed_records_later(app::EventSink& app);

}  // namespace services::game::launcher::process
