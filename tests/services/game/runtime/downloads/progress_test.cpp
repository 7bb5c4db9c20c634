/*
 * Drives DownloadProgress without a network and checks which figures reach its emitter. Bytes
 * enter through chunk and add and leave through take_back; the count changes at once, while events
 * are paced by the last constructor argument. An interval of one hour means no second event falls
 * due by time, so any further one has another cause, and zero lets each chunk send. The last test
 * swaps the recorder for the application's emitter and checks the event as JSON.
 */
#include "services/game/runtime/downloads/progress.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "fakes/recording_app_handle.hpp"
#include "services/game/runtime/downloads/app_events.hpp"

namespace {

namespace dl = services::game::runtime::downloads;
using models::events::DownloadProgressPayload;
using namespace std::chrono_literals;

struct Recorder {
  std::vector<DownloadProgressPayload> events;
  dl::DownloadProgress::Emit emit() {
    // Captures this, so the Recorder must stay in place and outlive the DownloadProgress that uses
    // it; the tests declare it first.
    return [this](const DownloadProgressPayload& p) { events.push_back(p); };
  }
};

TEST(DownloadProgress, SharedFigureIsThrottledButReachesTheTotal) {
  Recorder rec;
  dl::DownloadProgress p{"1.21", 300, rec.emit(), 0, 1h};
  // With a shared total of 300, file_total gives 300 even though the size of the file is unknown.
  p.chunk(100, 100, p.file_total(std::nullopt));  // first figure goes out at once
  p.chunk(100, 100, 300);                         // held back
  EXPECT_EQ(rec.events.size(), 1u);
  p.chunk(100, 100, 300);  // the total is reached: sent regardless of the pace
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[0].downloaded, 100u);
  EXPECT_EQ(rec.events[0].total, 300u);
  EXPECT_FLOAT_EQ(rec.events[0].percent, 100.0f / 3.0f);
  EXPECT_EQ(rec.events[1].downloaded, 300u);
  EXPECT_FLOAT_EQ(rec.events[1].percent, 100.0f);
}

TEST(DownloadProgress, FlushSendsTheNewestHeldFigure) {
  Recorder rec;
  // Starts at 200: the first chunk sends 210, the second is held at 220, and add raises the count
  // to 270. The flush sends 270, not the 220 that was held.
  dl::DownloadProgress p{"1.21", 1000, rec.emit(), 200, 1h};
  p.chunk(10, 10, 1000);
  p.chunk(10, 20, 1000);
  p.add(50);  // a present file, counted without an event
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].downloaded, 210u) << "starts from the bytes already counted";
  p.flush();
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[1].downloaded, 270u);
  p.flush();
  EXPECT_EQ(rec.events.size(), 2u) << "nothing held, nothing sent";
}

TEST(DownloadProgress, PerFileFigureEndsOnTheFilesLastValue) {
  Recorder rec;
  // A total of 0 selects figures per file: file_total then passes on the file's own size, or 0 if
  // unknown.
  dl::DownloadProgress p{"launch", 0, rec.emit(), 0, 1h};
  EXPECT_EQ(p.file_total(std::nullopt), 0u);
  EXPECT_EQ(p.file_total(500), 500u);
  p.chunk(100, 100, 0);
  p.chunk(100, 200, 0);
  // Sends the 200 that the pace held back, without counting those bytes again. With a total of 0
  // the percent stays 0, so nothing is divided by zero.
  p.file_finished(200, 0);
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[1].downloaded, 200u);
  EXPECT_EQ(rec.events[1].total, 0u);
  EXPECT_EQ(rec.events[1].percent, 0.0f);
  EXPECT_EQ(p.counted(), 200u);
}

TEST(DownloadProgress, FiguresStayWithinTheTotalAndTakenBackBytesLeaveThem) {
  Recorder rec;
  dl::DownloadProgress p{"1.21", 300, rec.emit(), 0, 0ms};
  p.chunk(200, 200, 300);
  // Lowers the count without an event, so the three events below come from the three chunks.
  p.take_back(200);  // that attempt failed
  EXPECT_EQ(p.counted(), 0u);
  p.chunk(250, 250, 300);
  // A file the total did not count (its size unknown) carries the count past it.
  p.chunk(150, 150, 300);
  // The count itself is not capped: 250 + 150 gives 400, while the event shows 300 and 100
  // percent.
  EXPECT_EQ(p.counted(), 400u);
  ASSERT_EQ(rec.events.size(), 3u);
  EXPECT_EQ(rec.events[1].downloaded, 250u);
  EXPECT_EQ(rec.events[2].downloaded, 300u);
  EXPECT_FLOAT_EQ(rec.events[2].percent, 100.0f);
}

TEST(DownloadProgress, FailingEmitterIsIgnored) {
  dl::DownloadProgress p{
      "v", 0, [](const DownloadProgressPayload&) { throw std::runtime_error("no window"); }, 0,
      0ms};
  // The emitter's exception must not leave chunk, or a broken display would end the download; the
  // bytes still count.
  p.chunk(5, 5, 10);
  EXPECT_EQ(p.counted(), 5u);
}

TEST(DownloadProgress, AppEmitterSendsDownloadProgressEvents) {
  fakes::RecordingAppHandle app;
  dl::DownloadProgress p{"1.20.1", 0, dl::emit_to(app), 0, 0ms};
  p.chunk(5, 5, 20);
  const auto emitted = app.events();
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].name, "download-progress");
  auto j = nlohmann::json::parse(emitted[0].payload);
  // Parsed before comparing, so key order does not matter; 5 of 20 gives 25 percent.
  EXPECT_EQ(j, nlohmann::json::parse(
                   R"({"version_id":"1.20.1","downloaded":5,"total":20,"percent":25.0})"));
  EXPECT_EQ(emitted[0].payload.find(' '), std::string::npos) << "compact JSON";
}

}  // namespace
