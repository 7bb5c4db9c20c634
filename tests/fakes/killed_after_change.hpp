#pragma once
// A crash at every point of a procedure that changes files: the procedure runs in a child
// process traced with ptrace, which is killed (SIGKILL, as a crash or a power cut ends it)
// right after its n-th system call that changes the file system has returned.
#include <functional>

#include "fakes/traced_file_changes.hpp"

namespace fakes {

// Runs `body` in a forked child and kills it right after its `kill_after`-th call that
// creates, writes, flushes, renames, links, removes or changes the mode of a file or folder
// (counted from 1). `finished` when `body` returned before that call; gtest assertions must not
// be used inside it.
TracedEnd run_killed_after_change(int kill_after, const std::function<void()>& body);

}  // namespace fakes
