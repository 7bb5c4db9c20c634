/*
 * Turns the numbered folders of /proc into process entries and judges liveness by the state letter
 * in stat. Listing, the liveness question and killing share read_stat and live_state, so they
 * agree that a zombie has already ended.
 */
#include "platform/processes.hpp"

#include <signal.h>
#include <sys/types.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/proc_file.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::uint64_t> parse_pid(std::string_view text) {
  std::uint64_t pid = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
  // The whole name must be a nonzero number, which drops entries such as "self" and "12a".
  if (ec != std::errc{} || end != text.data() + text.size() || pid == 0) return std::nullopt;
  return pid;
}

struct StatFields {
  char state = '?';
  std::uint64_t start_time = 0;
};

// /proc/<pid>/stat: "pid (comm) state ..."; the name may hold spaces and ")", so the fields
// start after the last ")". The start time is field 22.
std::optional<StatFields> read_stat(std::uint64_t pid) {
  auto text = read_proc_file(fs::path("/proc") / std::to_string(pid) / "stat");
  if (!text) return std::nullopt;
  const auto close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text->substr(close + 1));
  StatFields fields;
  rest >> fields.state;
  std::string skip;
  // The state just read is field 3, so skipping fields 4 to 21, 18 words, leaves the stream at
  // field 22. A line that ends early fails the stream and gives no answer.
  for (int field = 4; field < 22 && rest; ++field) rest >> skip;
  rest >> fields.start_time;
  if (!rest) return std::nullopt;
  return fields;
}

bool live_state(char state) { return state != 'Z' && state != 'X' && state != 'x'; }

std::vector<std::string> split_command_line(const std::string& raw) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Each argument ends with a NUL: "a\0\0b\0" gives "a", "" and "b", with no extra part after the
  // last NUL. Text without a final NUL still yields its last part.
  while (start < raw.size()) {
    auto end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    parts.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> out;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    auto pid = parse_pid(it->path().filename().native());
    if (!pid) continue;
    auto stat = read_stat(*pid);
    if (!stat || !live_state(stat->state)) continue;
    ProcessEntry entry{.pid = *pid, .name = {}, .command_line = {}};
    // A process may end after its stat was read; it is then still listed, with whatever could be
    // read.
    if (auto comm = read_proc_file(it->path() / "comm")) {
      entry.name = std::move(*comm);
      if (entry.name.ends_with('\n')) entry.name.pop_back();
    }
    if (auto cmdline = read_proc_file(it->path() / "cmdline"))
      entry.command_line = split_command_line(*cmdline);
    out.push_back(std::move(entry));
  }
  return out;
}

bool process_alive(std::uint64_t pid) {
  if (pid == 0) return false;
  auto stat = read_stat(pid);
  return stat && live_state(stat->state);
}

void kill_process(std::uint64_t pid) {
  const auto entry = read_stat(pid);
  // An id with no readable stat does not reach kill, which would take 0 as the caller's own
  // process group.
  if (entry && live_state(entry->state)) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace platform
