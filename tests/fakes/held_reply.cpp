/*
 * Parks the server's handler on a condition variable until the test calls `release`. `asked` and
 * `released` are set once and never cleared, so requests that come after the release are answered
 * without waiting.
 */
#include "fakes/held_reply.hpp"

#include <condition_variable>
#include <mutex>

namespace fakes {

struct HeldReply::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  bool released = false;
};

namespace {

void hold(HeldReply::State& state);

}  // namespace

HeldReply::HeldReply(FakeServer& server, const std::string& path, Reply reply, Hold where)
    : state_(std::make_shared<State>()) {
  // The handler shares ownership of the state, so it stays valid for requests that come after the
  // HeldReply is gone.
  server.on("GET", path, [state = state_, reply, where](const RecordedRequest&) {
    if (where == Hold::before_answer) {
      hold(*state);
      return reply;
    }
    Reply held = reply;
    held.after_first_piece = [state] { hold(*state); };
    return held;
  });
}

namespace {

// Says that the route was asked, then waits until the test lets the answer go.
void hold(HeldReply::State& state) {
  std::unique_lock lock(state.mutex);
  state.asked = true;
  // The test and the held requests wait on the same condition variable, hence notify_all on both
  // sides.
  state.changed.notify_all();
  state.changed.wait(lock, [&] { return state.released; });
}

}  // namespace

bool HeldReply::wait_until_asked(std::chrono::seconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->asked; });
}

void HeldReply::release() {
  {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
  }
  state_->changed.notify_all();
}

}  // namespace fakes
