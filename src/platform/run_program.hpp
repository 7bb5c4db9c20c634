#pragma once
// Running a program to its end with its output captured, for short probes such as
// "java -version". Every run has a time limit: a program that does not end in time is killed
// (with everything it started), so a hanging executable cannot hold up its caller.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ExitStatus {
  std::optional<int> code;    // the exit code when the program exited
  std::optional<int> signal;  // the signal that ended it otherwise
  bool success() const { return code == 0; }
};

struct ProgramRun {
  std::string standard_output;  // raw bytes, capped at MAX_CAPTURED_BYTES
  std::string standard_error;
  ExitStatus status;
  bool timed_out = false;  // killed at the time limit; the output is what came before
};

// The status of an ended child from the raw status `waitpid` gave for it.
ExitStatus exit_status_from_wait(int raw);

inline constexpr std::size_t MAX_CAPTURED_BYTES = 8u << 20;

// Starts `program` (a name without "/" is looked up on the search path) with `args`, standard
// input from /dev/null, the environment inherited, and waits for it to end or for
// `time_limit`. It runs in `working_directory`, or in ours when that is empty. Fails with the
// system's text when the program cannot be started.
std::expected<ProgramRun, std::string> run_program(
    const std::string& program, const std::vector<std::string>& args,
    std::chrono::milliseconds time_limit, const std::filesystem::path& working_directory = {});

}  // namespace platform
