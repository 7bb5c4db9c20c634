#include "services/game/launcher/process/owed_records_writer.hpp"

#include <mutex>
#include <thread>

#include "services/game/launcher/process/playtime_events.hpp"
#include "services/game/profiles/owed_records.hpp"

namespace services::game::launcher::process {
namespace {

std::mutex WRITER_MUTEX;
bool WRITER_RUNS = false;

void write_while_owed(app::EventSink& app) {
  auto& owed = profiles::owed_records();
  for (;;) {
    announce_written(app, owed.write(profiles::HoldWait::no));
    {
      // Checked under the mutex a new debt's start takes: a debt owed after this look starts
      // a thread of its own.
      std::lock_guard lock(WRITER_MUTEX);
      if (owed.empty()) {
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
  if (WRITER_RUNS || profiles::owed_records().empty()) return;
  WRITER_RUNS = true;
  std::thread([&app] { write_while_owed(app); }).detach();
}

}  // namespace services::game::launcher::process
