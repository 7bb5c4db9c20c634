#include "services/game/launcher/process/owed_records_writer.hpp"

#include <iostream>
#include <mutex>
#include <thread>

#include "services/game/launcher/process/playtime_events.hpp"
#include "services/game/profiles/owed_records.hpp"
#include "services/game/profiles/owed_records_file.hpp"

namespace services::game::launcher::process {
namespace {

std::mutex WRITER_MUTEX;
bool WRITER_RUNS = false;

// Writes what an earlier run kept for this start; true while some of it is left.
bool write_kept(app::EventSink& app) {
  auto kept = profiles::write_kept_owed_records();
  if (!kept) {
    // A kept file that cannot be changed is left for the next start.
    std::cerr << "[Playtime] " << kept.error() << '\n';
    return false;
  }
  announce_written(app, kept->written);
  return kept->rest;
}

void write_while_owed(app::EventSink& app) {
  auto& owed = profiles::owed_records();
  for (;;) {
    announce_written(app, owed.write());
    const bool kept_left = write_kept(app);
    {
      // Checked under the mutex a new debt's start takes: a debt owed after this look starts
      // a thread of its own.
      std::lock_guard lock(WRITER_MUTEX);
      if (!owed.waiting() && !kept_left) {
        WRITER_RUNS = false;
        return;
      }
    }
    std::this_thread::sleep_for(OWED_RETRY);
  }
}

}  // namespace

void write_owed_records_later(app::EventSink& app) {
  std::lock_guard lock(WRITER_MUTEX);
  if (WRITER_RUNS || (!profiles::owed_records().waiting() && !profiles::owed_records_kept())) return;
  WRITER_RUNS = true;
  std::thread([&app] { write_while_owed(app); }).detach();
}

}  // namespace services::game::launcher::process
