/*
 * Keeps owed game records in a file of the launcher's data folder between runs and writes them to
 * their instances later. Keeping merges new records with those already in the file; writing splits
 * the file's records into those whose instance can be held now and those that stay. Both change
 * the file under one lock file, which keeping waits for briefly and writing merely tries. The file
 * exists only while it has records to hold, so its presence answers whether any are kept.
 */
#include "services/game/profiles/owed_records_file.hpp"

#include <iostream>
#include <system_error>
#include <utility>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFile = "owed_records.json";
constexpr std::string_view kLock = "owed_records.lock";
constexpr std::string_view kWhat = "отложенные записи игр";
constexpr std::string_view kAwaited = "отложенные записи игр меняет другой процесс";

// The JSON document: an object with the list under one key.
struct KeptFile {
  std::vector<OwedRecord> records;

  static constexpr std::string_view json_name = "OwedRecordsFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("records", &KeptFile::records)};
  }
};

struct Place {
  fs::path file;
  fs::path lock;
};

// The lock is a file of its own beside the data, since the data file is replaced and removed while
// the lock is held.
std::expected<Place, std::string> place() {
  const fs::path data = TRY(app::paths::launcher_data_dir());
  return Place{data / kFile, data / kLock};
}

// A file that cannot be read any more is said and counts as empty: what it held is lost already.
std::vector<OwedRecord> read_kept(const fs::path& file) {
  if (!infra::fs_query::exists(file)) return {};
  auto text = infra::file_text::read_text(file, infra::file_text::File::state);
  if (!text) {
    std::cerr << "[Playtime] " << kFile << ": " << text.error() << '\n';
    return {};
  }
  auto kept = json::read<KeptFile>(*text);
  if (!kept) {
    std::cerr << "[Playtime] " << kFile << ": " << kept.error() << '\n';
    return {};
  }
  return std::move(kept->records);
}

std::expected<void, std::string> store_kept(const fs::path& file,
                                            const std::vector<OwedRecord>& records) {
  std::error_code ec;
  // An empty list removes the file instead of storing an empty one, because owed_records_kept
  // looks just at its existence. Removing a file that is not there is no error.
  if (records.empty()) {
    fs::remove(file, ec);
    if (ec) return std::unexpected("Не удалось удалить " + file.string() + ": " + ec.message());
    return {};
  }
  if (auto written = infra::fs_atomic::replace_whole(file, json::write_pretty(KeptFile{records}));
      !written)
    return std::unexpected("Не удалось записать " + file.string() + ": " + written.error());
  return {};
}

}  // namespace

std::expected<void, std::string> keep_owed_records(const std::vector<OwedRecord>& records) {
  // Returns before any lock or folder is made, and leaves records kept earlier as they are.
  if (records.empty()) return {};
  const Place at = TRY(place());
  std::error_code ec;
  fs::create_directories(at.file.parent_path(), ec);
  if (ec) return std::unexpected("Не удалось создать папку данных: " + ec.message());
  // Covers the read, the merge and the store, so two processes that keep records at once do not
  // drop each other's.
  const auto lock = TRY(
      infra::file_lock::lock_watched(at.lock, infra::file_lock::Kind::exclusive, kWhat, kAwaited,
                                     infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  // A local instance is used for its merging rules: 120 seconds in the file and 60 new ones for
  // the same id become one record of 180, with the later of the two starts.
  OwedRecords merged;
  for (const OwedRecord& record : read_kept(at.file)) merged.owe(record);
  for (const OwedRecord& record : records) merged.owe(record);
  return store_kept(at.file, merged.take());
}

// Takes no lock, so the answer may be outdated at once; a data folder that cannot be found counts
// as nothing kept.
bool owed_records_kept() {
  const auto at = place();
  return at && infra::fs_query::exists(at->file);
}

std::expected<KeptRecordsWrite, std::string> write_kept_owed_records() {
  KeptRecordsWrite out;
  const Place at = TRY(place());
  if (!infra::fs_query::exists(at.file)) return out;
  auto lock = infra::file_lock::try_lock(at.lock, infra::file_lock::Kind::exclusive);
  if (!lock)
    return std::unexpected(infra::file_lock::failure_message(kWhat, at.lock, lock.error()));
  if (!*lock) {
    // Another process has the file, so the caller is told to try again instead of waiting here.
    out.rest = true;
    return out;
  }
  // The instances that can be had now are held first and their records leave the file before
  // any is written: a write cut short loses a record rather than writing it twice.
  std::vector<std::pair<OwedRecord, settings::InstanceHold>> ready;
  std::vector<OwedRecord> rest;
  for (OwedRecord& record : read_kept(at.file)) {
    auto hold = hold_for_records(record.profile_id);
    // A hold that fails (the game folder's disk not mounted yet) keeps the record for the next
    // start; one another writer holds, for a later try.
    if (!hold) std::cerr << "[Playtime] flush failed: " << hold.error() << '\n';
    // Set just for an instance that another writer holds; a hold that failed does not ask for
    // another try.
    if (hold && !*hold) out.rest = true;
    if (!hold || !*hold)
      rest.push_back(std::move(record));
    else
      ready.emplace_back(std::move(record), std::move(**hold));
  }
  // If this store fails, the function returns with nothing written to the instances and the holds
  // are released, so the records are not written now and again later.
  TRY(store_kept(at.file, rest));
  for (auto& [record, hold] : ready) {
    WrittenRecords written = write_owed_record(record);
    // Releases this instance at once rather than after the whole loop, so its other writers do not
    // wait for the remaining records.
    hold = {};
    if (written.play || written.last_played_at) out.written.push_back(std::move(written));
  }
  return out;
}

}  // namespace services::game::profiles
