#pragma once
// What a game could not write to its instance yet because another writer held the instance: its
// unsaved seconds of play and its start's time, kept in the process and written once the hold
// can be had, so that neither is lost to another job's hold.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/profiles/instance_records.hpp"

namespace services::game::profiles {

// What one write of an instance's owed records stored: the play-time step, the last start.
struct WrittenRecords {
  std::string profile_id;
  std::optional<PlaytimeStep> play;
  std::optional<std::uint64_t> last_played_at;
};

class OwedRecords {
 public:
  // Seconds add up; of two start times the later one stays.
  void owe_play_time(std::string_view id, std::uint64_t seconds);
  void owe_last_played(std::string_view id, std::uint64_t at);
  bool empty() const;

  // Writes what is owed to each instance whose hold can be had (now, or once it can with
  // HoldWait::yes); the rest stays owed. A write that fails for another reason (the instance
  // is gone, its config broken) is printed and dropped, as a failed last step of a game is.
  std::vector<WrittenRecords> write(HoldWait wait);

 private:
  struct Owed {
    std::uint64_t seconds = 0;
    std::optional<std::uint64_t> last_played_at;
  };
  std::optional<WrittenRecords> write_one(const std::string& id, HoldWait wait);

  mutable std::mutex mutex_;  // the map only: never held while a hold or a file is waited on
  std::map<std::string, Owed, std::less<>> owed_;
};

// The process's owed records.
OwedRecords& owed_records();

}  // namespace services::game::profiles
