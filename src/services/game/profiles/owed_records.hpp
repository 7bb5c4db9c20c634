#pragma once
// What a game could not write to its instance yet because another writer held the instance: its
// unsaved seconds of play and its start's time, kept in the process and written once the hold
// can be had, so that neither is lost to another job's hold. What the launcher's exit still owes
// is kept on disk for the next start (owed_records_file.hpp).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "services/game/profiles/instance_records.hpp"

namespace services::game::profiles {

// What one write of an instance's owed records stored: the play-time step, the last start.
struct WrittenRecords {
  std::string profile_id;
  std::optional<PlaytimeStep> play;
  std::optional<std::uint64_t> last_played_at;
};

// What is owed to one instance, as it is kept between runs.
struct OwedRecord {
  std::string profile_id;
  std::uint64_t play_time_seconds = 0;
  std::optional<std::uint64_t> last_played_at;

  static constexpr std::string_view json_name = "OwedRecord";
  static constexpr auto json_fields() {
    return std::tuple{json::field("profile_id", &OwedRecord::profile_id),
                      json::field("play_time_seconds", &OwedRecord::play_time_seconds),
                      json::field("last_played_at", &OwedRecord::last_played_at)};
  }
};

// Writes one instance's owed records under its hold, which the caller has. A failure is printed
// and that record dropped; an owed start never replaces a later one stored meanwhile.
WrittenRecords write_owed_record(const OwedRecord& record);

class OwedRecords {
 public:
  // Seconds add up; of two start times the later one stays.
  void owe_play_time(std::string_view id, std::uint64_t seconds);
  void owe_last_played(std::string_view id, std::uint64_t at);
  void owe(const OwedRecord& record);
  bool empty() const;
  // Whether something is owed that a later try of this run may write: not only records whose
  // hold failed for an error at the last try (their game folder's disk not there), which wait
  // for a new debt of their instance or the next start.
  bool waiting() const;

  // Writes what is owed to each instance whose hold can be had now; the rest stays owed, also
  // where the hold fails (printed). Nothing waits. A write that fails for another reason (the
  // instance is gone, its config broken) is printed and dropped, as a failed last step of a game
  // is (write_owed_record).
  std::vector<WrittenRecords> write();

  // Everything still owed, taken out (to be kept for the next start): a write under way ends
  // first, so each record is either written or taken, never both.
  std::vector<OwedRecord> take();

 private:
  struct Owed {
    std::uint64_t seconds = 0;
    std::optional<std::uint64_t> last_played_at;
  };
  std::optional<WrittenRecords> write_one(const std::string& id);

  std::mutex writing_;        // one write pass, or a take, at a time
  mutable std::mutex mutex_;  // the map only: never held while a hold or a file is waited on
  std::map<std::string, Owed, std::less<>> owed_;
  std::set<std::string, std::less<>> unreachable_;  // their hold failed at the last try
};

// The process's owed records.
OwedRecords& owed_records();

}  // namespace services::game::profiles
