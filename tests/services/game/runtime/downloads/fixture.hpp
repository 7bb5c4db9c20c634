#pragma once
// Shared set-up of the download engine tests: a loopback server, a scratch folder, a client,
// waits that are recorded instead of slept, and an aggregator that keeps every event.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/command_job.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/http.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"

namespace downloads_test {

namespace dl = services::game::runtime::downloads;
using namespace std::chrono_literals;

class DownloadFixture : public ::testing::Test {
 protected:
  // The downloads run as a command's would, within its job.
  fakes::CommandJob job;

  // Waits between attempts are recorded, not slept. A transfer is broken off after `stall` with
  // nothing received: by default far longer than any answer of the fake takes on a loaded
  // machine (building a 64 MiB body can pause it for seconds), and STALL_TO_SEE in the tests
  // that make a transfer stall on purpose.
  static constexpr std::chrono::milliseconds STALL_TO_SEE{2000};
  dl::Waits recording_waits(std::chrono::milliseconds stall = std::chrono::seconds(60)) {
    return {.sleep =
                [this](std::chrono::milliseconds d) {
                  std::lock_guard lock(mutex_);
                  waits.push_back(d);
                },
            .stall = stall};
  }

  // Every figure is kept: the interval is 0.
  dl::DownloadProgress::Emit recording_emit() {
    return [this](const models::events::DownloadProgressPayload& p) {
      std::lock_guard lock(mutex_);
      events.push_back(p);
    };
  }

  // Names in the scratch folder, to show that no temporary file stayed.
  std::vector<std::string> files_in(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      if (e.is_regular_file()) names.push_back(e.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fakes::FakeServer server;
  fakes::TempDir dir;
  infra::http::Client client = infra::http::http_client();
  std::vector<std::chrono::milliseconds> waits;
  std::vector<models::events::DownloadProgressPayload> events;
  dl::DownloadProgress progress{"1.20.1", 0, recording_emit(), 0, 0ms};

 private:
  std::mutex mutex_;
};

inline std::vector<std::chrono::milliseconds> ms_list(std::initializer_list<int> ms) {
  std::vector<std::chrono::milliseconds> out;
  for (int v : ms) out.emplace_back(v);
  return out;
}

}  // namespace downloads_test
