/*
 * Lets a test call bridge commands by name with JSON arguments and read back what a session sent
 * to the page. A call goes through the dispatcher to a worker, whose answer fulfils a promise;
 * statuses and data take another way, as events stored by the recording application. An answer
 * therefore does not mean that the events have come, and a test has to wait for them before it
 * reads the lists. Sessions outlive a single call in a table shared by the whole process, which is
 * why the fixture resets it at the end.
 */
#pragma once
// The bridge's commands through the real dispatcher and worker pool, with a recording
// application; sessions run on the bridge's own loop against real loopback sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pending_slot.hpp"
#include "commands/dispatcher.hpp"
#include "commands/lan_bridge_commands.hpp"
#include "fakes/recording_app_handle.hpp"
#include "infra/base64.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"

namespace lan_bridge_tests {

namespace lan_bridge = services::game::runtime::lan_bridge;
using commands::Result;
using Json = nlohmann::json;

class BridgeTest : public testing::Test {
 protected:
  BridgeTest() { commands::register_lan_bridge_commands(table); }
  // Runs before the members are destroyed, so sessions are reset while the application they emit
  // to still exists.
  ~BridgeTest() override { lan_bridge::reset_for_tests(); }

  // A call as the page makes it; the answer comes from a worker thread.
  std::future<Result> call_later(std::string name, Json args) {
    // The callback shares ownership of the promise, so an answer that comes after call() gave up
    // still finds it alive.
    auto answer = std::make_shared<std::promise<Result>>();
    auto future = answer->get_future();
    dispatcher.dispatch_command({std::move(name), std::move(args),
                                 [answer](Result r) { answer->set_value(std::move(r)); }});
    return future;
  }

  Result call(std::string name, Json args = Json::object()) {
    auto future = call_later(std::move(name), std::move(args));
    // The bound turns a lost answer into a failed comparison and keeps the test run from hanging.
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      return std::unexpected("no answer");
    return future.get();
  }

  Result write(const std::string& session, std::string_view bytes) {
    return call("lan_bridge_write",
                {{"sessionId", session}, {"dataB64", infra::base64::encode(bytes)}});
  }

  // The session's statuses as "state" or "state|detail", in the order emitted.
  std::vector<std::string> statuses(std::string_view session) const {
    return statuses_in(app.events(), session);
  }

  // Every data event of the session, decoded, in the order emitted.
  std::vector<std::string> data_chunks(std::string_view session) const {
    return data_in(app.events(), session);
  }

  // Where one chunk ends and the next begins depends on how the socket was read, so tests compare
  // the joined bytes.
  std::string data_of(std::string_view session) const {
    std::string all;
    for (const auto& chunk : data_chunks(session)) all += chunk;
    return all;
  }

  // Counts from the start of the recording and not from this call: to see a guest listen again
  // after a connection, ask for a count of 2. The state has to match whole or be followed by the
  // bar, so "close" would not be found in "closed|tcp eof".
  bool wait_for_status(std::string_view session, std::string_view state, std::size_t count = 1) {
    return app.wait_until([&](const std::vector<fakes::RecordedEvent>& events) {
      std::size_t seen = 0;
      for (const auto& s : statuses_in(events, session))
        if (s == state || s.starts_with(std::string(state) + "|")) ++seen;
      return seen >= count;
    });
  }

  // The size is the total since the session's first event, and more than that also satisfies it.
  bool wait_for_data(std::string_view session, std::size_t size) {
    return app.wait_until([&](const std::vector<fakes::RecordedEvent>& events) {
      std::size_t total = 0;
      for (const auto& chunk : data_in(events, session)) total += chunk.size();
      return total >= size;
    });
  }

  fakes::RecordingAppHandle app;
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch launch;
  commands::CommandTable table;
  infra::WorkerPool pool;
  // Built from the members above it, so it has to stay below them; it is also destroyed before
  // them.
  commands::Dispatcher dispatcher{table, commands::Context{app, mrpack, launch}, pool};

 private:
  static std::vector<std::string> statuses_in(const std::vector<fakes::RecordedEvent>& events,
                                              std::string_view session) {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.name != "lan-bridge-status") continue;
      const auto payload = Json::parse(e.payload);
      // The id is the only filter, so a session started again under the same id adds to the list
      // of the one before it.
      if (payload.at("session_id").get<std::string>() != session) continue;
      std::string line = payload.at("state");
      if (payload.contains("detail")) line += "|" + payload.at("detail").get<std::string>();
      out.push_back(std::move(line));
    }
    return out;
  }

  static std::vector<std::string> data_in(const std::vector<fakes::RecordedEvent>& events,
                                          std::string_view session) {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.name != "lan-bridge-data") continue;
      const auto payload = Json::parse(e.payload);
      if (payload.at("session_id").get<std::string>() != session) continue;
      // value() throws on a payload that does not decode, so a damaged event fails the test and is
      // not skipped.
      out.push_back(infra::base64::decode(payload.at("data_b64").get<std::string>()).value());
    }
    return out;
  }
};

// Bytes that differ from place to place, so a reordering or a lost piece shows.
inline std::string numbered_bytes(std::size_t size) {
  std::string out(size, '\0');
  // The factor 7 is odd, so the low byte takes all 256 values before it repeats, and i / 251 moves
  // the pattern on so that blocks of 256 differ: byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF
  // = 1.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return out;
}

}  // namespace lan_bridge_tests
