#pragma once
// A route of a fake service that holds its answer, once asked, until the test lets it go: a job
// that fetches the route is so held halfway, at a known file, while the test does something
// beside it. Destroyed before its server, it lets a held answer go on every path.
#include <chrono>
#include <memory>
#include <string>

#include "fakes/fake_server.hpp"

namespace fakes {

class HeldReply {
 public:
  // Where the answer waits: before it starts, or after the first piece of its body (a reply
  // with `chunk_size` and a length), so that the job has part of its file written.
  enum class Hold { before_answer, after_first_piece };
  HeldReply(FakeServer& server, const std::string& path, Reply reply,
            Hold where = Hold::before_answer);
  ~HeldReply() { release(); }
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;

  // Whether the route was asked within the limit.
  bool wait_until_asked(std::chrono::seconds limit = std::chrono::seconds(60));
  void release();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace fakes
