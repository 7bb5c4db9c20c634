#pragma once
// What the launcher's exit could not write to instances for another writer's hold, kept in
// "owed_records.json" of the data folder so that the next start writes it: an exit waits only a
// moment for a hold, and nothing owed is lost for it. The file is written whole and changed by one
// process at a time ("owed_records.lock" beside it): an exit adds to it while a new start may be
// writing from it. Each record leaves the file before it is written, so none is written twice.
#include <expected>
#include <string>
#include <vector>

#include "services/game/profiles/owed_records.hpp"

namespace services::game::profiles {

// Adds `records` to those kept (seconds add up, the later start stays). Another process's change
// of the file is waited for a moment only (infra::file_lock::brief_wait).
std::expected<void, std::string> keep_owed_records(const std::vector<OwedRecord>& records);

// Whether anything is kept.
bool owed_records_kept();

struct KeptRecordsWrite {
  std::vector<WrittenRecords> written;
  // Records still kept that a later try may write: their instances are held, or the file was
  // busy. Those whose hold failed for an error stay kept for the next start.
  bool rest = false;
};

// Writes the kept records whose instances can be had now; the others stay kept, those whose hold
// failed (printed) too. The file goes
// once nothing is left in it. Nothing waits: a file another process is changing is left for the
// next try.
std::expected<KeptRecordsWrite, std::string> write_kept_owed_records();

}  // namespace services::game::profiles
