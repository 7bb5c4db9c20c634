#pragma once
// A lock of a file held by another process, as another launcher holds it (the helper program
// quarnel-lock-holder beside the test binary, which inherits the test's environment, so an NFS
// rule preloaded into the test applies to it too). The process takes the lock at once; it lets
// the lock go, and ends, when this goes or `let_go` is called.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace fakes {

class OtherProcessLock {
 public:
  enum class Kind { shared, exclusive };
  enum class Wait { yes, no };

  OtherProcessLock(const std::filesystem::path& file, Kind kind, Wait wait = Wait::yes);
  ~OtherProcessLock();
  OtherProcessLock(const OtherProcessLock&) = delete;
  OtherProcessLock& operator=(const OtherProcessLock&) = delete;

  // What the process answered: "held", "busy" (a try that another holder refused) or the
  // failure's text; waited for within a generous bound ("no answer" past it).
  const std::string& answer();
  bool held() { return answer() == "held"; }
  // Lets the lock go and waits for the process's end.
  void let_go();

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string answer_;
};

}  // namespace fakes
