#pragma once
// What a procedure does to the file system, seen from outside: the procedure runs in a forked
// child traced with ptrace, and each of its system calls that creates, writes, flushes,
// renames, links, removes or changes the mode of a file or folder is reported once it returned.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fakes {

enum class TracedEnd { finished, killed };

struct FileChange {
  std::string call;  // the system call's name: "openat", "write", "fsync", "renameat2" …
  // The file it changes, as an absolute path: the name it was given (a rename's old name), or
  // what its descriptor named.
  std::string path;
  std::string to;         // a rename's or a link's new name
  bool exchange = false;  // renameat2 that swaps two names
  long result = 0;        // what the call returned (negative: -errno)
};

enum class TraceStep { go_on, kill };

// Runs `body` in a forked, traced child. `seen` is asked after every call that changes files,
// on the test's thread; `kill` ends the child right there with SIGKILL, as a crash or a power
// cut would. `finished` when `body` returned first; gtest assertions must not be used inside it.
TracedEnd trace_file_changes(const std::function<void()>& body,
                             const std::function<TraceStep(const FileChange&)>& seen);

// Every change `body` made, in order.
std::vector<FileChange> record_file_changes(const std::function<void()>& body);

// The files whose bytes were on the disk once the first `count` changes were made: flushed with
// fsync or fdatasync and not written since, under the name they have by then (renames, moves
// of their folders and exchanges followed).
std::set<std::string> flushed_files(const std::vector<FileChange>& changes, std::size_t count);

}  // namespace fakes
