#pragma once
// A long-running child program whose standard output and standard error come back through
// pipes, read by the caller at its own pace (the game process).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/run_program.hpp"

namespace platform {

// The read end of one of the child's output pipes. Move-only; closed when dropped.
class PipeReader {
 public:
  PipeReader() = default;
  explicit PipeReader(int fd) : fd_(fd) {}
  PipeReader(PipeReader&& other) noexcept;
  PipeReader& operator=(PipeReader&& other) noexcept;
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader();

  bool is_open() const { return fd_ >= 0; }
  // Blocks for the next bytes; 0 at the end of the stream, or the system's error text.
  std::expected<std::size_t, std::string> read(char* buffer, std::size_t size);
  void close();

 private:
  int fd_ = -1;
};

struct SpawnFailure {
  int error = 0;  // the errno value
  std::string message;
};

class ChildProcess {
 public:
  ChildProcess(std::uint64_t pid, PipeReader out, PipeReader err)
      : pid_(pid), stdout_(std::move(out)), stderr_(std::move(err)) {}
  ChildProcess(ChildProcess&&) noexcept = default;
  ChildProcess& operator=(ChildProcess&&) noexcept = default;

  std::uint64_t pid() const { return pid_; }
  // The output pipes, each handed out once (then an unopened reader).
  PipeReader take_stdout() { return std::move(stdout_); }
  PipeReader take_stderr() { return std::move(stderr_); }
  // Closes the output pipes that were not handed out.
  void close_pipes() {
    stdout_ = PipeReader();
    stderr_ = PipeReader();
  }

  // Without blocking: the exit status once the child has ended (it is reaped then), none while
  // it runs, or the system's error text when the query fails.
  std::expected<std::optional<ExitStatus>, std::string> try_wait();

 private:
  std::uint64_t pid_;
  PipeReader stdout_;
  PipeReader stderr_;
  std::optional<ExitStatus> ended_;
};

// Starts `program` (a path; a bare name is looked up on the search path) with `args` in
// `working_dir`, standard input and the environment inherited, standard output and standard
// error piped back. The descriptors in `inherited` stay open in the child under their numbers
// (no other descriptor of this process reaches it).
std::expected<ChildProcess, SpawnFailure> spawn_piped(const std::string& program,
                                                      const std::vector<std::string>& args,
                                                      const std::filesystem::path& working_dir,
                                                      std::span<const int> inherited = {});

}  // namespace platform
