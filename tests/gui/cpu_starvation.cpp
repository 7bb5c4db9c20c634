/*
 * Limits a process tree to a percentage of one core, through a cgroup quota or, failing that,
 * through SIGSTOP and SIGCONT. The constructor settles which of the two applies, and cgroup_
 * records it: wrap() and the destructor branch on whether it is empty. With a group, the program
 * has to be started with the command line wrap() returns; with the duty cycle, follow() has to
 * name the running root, as the throttling thread stops nothing until then. root_ and stop_ are
 * atomic because that thread reads them while other threads write them.
 */
#include "gui/cpu_starvation.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace gui {
namespace fs = std::filesystem;
namespace {

constexpr int PERIOD_MS = 100;
constexpr const char* GROUP_PREFIX = "quarnel-gui-starve-";

// Writes `text` to a cgroup file; the system's reason when it refuses.
std::string write_control(const fs::path& file, const std::string& text) {
  // No O_CREAT: a control file the kernel does not offer is reported as an error.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return file.string() + ": " + std::strerror(errno);
  // One write call for the whole text, since the kernel parses each write to a control file as a
  // complete value.
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Saved before close(), which may overwrite errno.
  const int error = errno;
  ::close(fd);
  return whole ? "" : file.string() + ": " + std::strerror(error);
}

// A file that is missing or cannot be read gives an empty string, which callers treat as "no such
// word" or "no such entry".
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares whole words, so "cpu" is not found in "cpuset cpuacct", as a substring search would
// have it.
bool has_word(const std::string& text, const std::string& word) {
  std::istringstream words(text);
  for (std::string w; words >> w;)
    if (w == word) return true;
  return false;
}

// This process's group in the hierarchy that carries `controller` ("" for the unified one).
std::string own_group(const std::string& controller) {
  // Each line reads id:controllers:path. "4:cpu,cpuacct:/user" asked for "cpu" gives "/user"; the
  // unified hierarchy's line has an empty middle field, as in "0::/user", and is the match for "".
  std::istringstream lines(read_text("/proc/self/cgroup"));
  for (std::string line; std::getline(lines, line);) {
    // Only the first two colons split the line, so a path that itself contains a colon stays
    // whole.
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    for (char& c : controllers)
      if (c == ',') c = ' ';
    if (controller.empty() ? controllers.empty() : has_word(controllers, controller))
      return line.substr(second + 1);
  }
  // Falls back to the hierarchy's root. The result keeps its leading slash, which make_group()
  // strips.
  return "/";
}

// Groups that tests which have ended left behind (a crashed one's), removed when empty.
void remove_stale_groups(const fs::path& parent) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(GROUP_PREFIX)) continue;
    const std::string rest = name.substr(std::strlen(GROUP_PREFIX));
    // "quarnel-gui-starve-4711-2" leaves "4711-2" and then "4711", the process that made the
    // group.
    const std::string pid = rest.substr(0, rest.find('-'));
    // rmdir refuses a cgroup that still holds processes, so a group in use survives even when its
    // maker has ended.
    if (!fs::exists("/proc/" + pid)) ::rmdir(entry.path().c_str());
  }
}

// A cpu cgroup with `percent` of one core, inside this process's own group: cgroup v2's cpu.max
// where the unified hierarchy has the cpu controller, else the v1 cpu controller's quota. Its
// path, or empty with the reason in `why`.
fs::path make_group(int percent, std::string& why) {
  static int made = 0;
  // The process id keeps parallel tests apart and lets remove_stale_groups() find the owner; the
  // counter separates groups made by one process.
  const std::string name = GROUP_PREFIX + std::to_string(::getpid()) + "-" + std::to_string(++made);
  // Both values are in microseconds: 25 percent gives 25 * 100 * 10 = 25000 of every 100000.
  const std::string quota = std::to_string(percent * PERIOD_MS * 10);
  const std::string period = std::to_string(PERIOD_MS * 1000);
  const bool unified = has_word(read_text("/sys/fs/cgroup/cgroup.controllers"), "cpu");
  // substr(1) drops the leading slash; joined with an absolute path, operator/ would discard the
  // /sys/fs/cgroup part.
  const fs::path parent = unified ? fs::path("/sys/fs/cgroup") / own_group("").substr(1)
                                  : fs::path("/sys/fs/cgroup/cpu") / own_group("cpu").substr(1);
  if (!unified && !fs::exists(parent / "cpu.cfs_quota_us")) {
    why = "no cpu controller under /sys/fs/cgroup";
    return {};
  }
  // In v2 a child has a cpu.max only if its parent passes the cpu controller down. The kernel can
  // refuse this, for example while a non-root parent holds processes itself; the reason then goes
  // to the caller, which falls back to the duty cycle.
  if (unified && !has_word(read_text(parent / "cgroup.subtree_control"), "cpu")) {
    why = write_control(parent / "cgroup.subtree_control", "+cpu");
    if (!why.empty()) return {};
  }
  remove_stale_groups(parent);
  const fs::path group = parent / name;
  if (::mkdir(group.c_str(), 0755) != 0) {
    why = group.string() + ": " + std::strerror(errno);
    return {};
  }
  why = unified ? write_control(group / "cpu.max", quota + " " + period)
                : write_control(group / "cpu.cfs_period_us", period) +
                      write_control(group / "cpu.cfs_quota_us", quota);
  // A group without its full quota would starve nothing, so it is removed, and the empty path
  // tells the constructor to use signals.
  if (!why.empty()) {
    ::rmdir(group.c_str());
    return {};
  }
  return group;
}

// Until the process `pid` has ended (at most a few seconds): it is no child of ours, so its end
// is seen through a descriptor of it.
void wait_for_end(pid_t pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // No descriptor, for instance because the process is already gone: nothing to wait on.
  if (fd < 0) return;
  // A pidfd becomes readable when its process terminates.
  pollfd ended{fd, POLLIN, 0};
  ::poll(&ended, 1, 5000);
  ::close(fd);
}

// `root` and every process below it.
std::vector<pid_t> process_tree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_text(entry.path() / "stat");
    // The command name sits in parentheses and may contain spaces or ")" itself, so parsing starts
    // after the last one. A process that ended during the scan reads as empty text and is skipped.
    const auto close = stat.rfind(')');
    int ppid = 0;
    char state = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
      continue;
    children.emplace(ppid, static_cast<pid_t>(std::stoi(name)));
  }
  std::vector<pid_t> tree{root};
  // Breadth first over a vector that grows as it is walked: children appended here are visited in
  // later turns. It needs an index, since push_back may invalidate iterators.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) tree.push_back(it->second);
  }
  return tree;
}

}  // namespace

std::unique_ptr<CpuStarvation> CpuStarvation::from_environment() {
  const char* value = std::getenv("QUARNEL_GUI_STARVE");
  if (!value || !*value || std::string(value) == "0") return nullptr;
  char* end = nullptr;
  const long percent = std::strtol(value, &end, 10);
  // A non-zero *end means trailing text, so "25%" throws instead of passing as 25.
  if (*end != '\0' || percent < 1 || percent > 99)
    throw std::runtime_error(std::string("QUARNEL_GUI_STARVE=") + value +
                             ": expected the percentage of one core the program may use (1-99)");
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<CpuStarvation>(new CpuStarvation(static_cast<int>(percent)));
}

CpuStarvation::CpuStarvation(int percent) : percent_(percent) {
  std::string why;
  cgroup_ = make_group(percent, why);
  const std::string share =
      std::to_string(percent) + " ms of every " + std::to_string(PERIOD_MS) + " ms";
  if (!cgroup_.empty()) {
    description_ = "the program under test and its processes run in the cpu cgroup " +
                   cgroup_.string() + ", " + share + " of one core";
  } else {
    description_ = "no cpu cgroup (" + why +
                   "): the program under test and its processes are stopped and continued, "
                   "running " +
                   share;
    // Started only after percent_ is set, as duty_cycle() derives both of its sleeps from it.
    throttler_ = std::thread([this] { duty_cycle(); });
  }
  // Static, so a process that makes several instances prints only the first one's description.
  static bool said = false;
  if (!said) std::fprintf(stderr, "QUARNEL_GUI_STARVE: %s\n", description_.c_str());
  said = true;
}

CpuStarvation::~CpuStarvation() {
  // The thread checks stop_ between cycles only, so join() waits out the current one, including
  // its SIGCONT; no process is left stopped.
  stop_ = true;
  if (throttler_.joinable()) throttler_.join();
  if (cgroup_.empty()) return;
  // What outlives the program (a web process on its way out) goes back to this process's group,
  // unstarved, so the group can go; one that is ending cannot move, and is waited for instead.
  for (int round = 0; round < 20 && ::rmdir(cgroup_.c_str()) != 0 && errno == EBUSY; ++round) {
    std::istringstream left(read_text(cgroup_ / "cgroup.procs"));
    for (std::string pid; left >> pid;)
      if (!write_control(cgroup_.parent_path() / "cgroup.procs", pid).empty())
        wait_for_end(static_cast<pid_t>(std::stol(pid)));
  }
}

std::vector<std::string> CpuStarvation::wrap(const std::vector<std::string>& argv) const {
  if (cgroup_.empty()) return argv;
  // After -c and the script, sh takes the next argument as $0, here the cgroup.procs path, and the
  // rest as "$@", the original argv. The shell writes its own id before exec, so the program is
  // limited from its first instruction; if joining fails, && keeps it from starting at all.
  std::vector<std::string> wrapped{"/bin/sh", "-c", "echo $$ > \"$0\" && exec \"$@\"",
                                   (cgroup_ / "cgroup.procs").string()};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

// Takes effect at the start of the next duty cycle.
void CpuStarvation::follow(pid_t root) { root_ = root; }

void CpuStarvation::duty_cycle() {
  const auto running = std::chrono::milliseconds(percent_);
  const auto stopped = std::chrono::milliseconds(PERIOD_MS - percent_);
  while (!stop_) {
    // The tree is read afresh each cycle to catch new processes, and the same list serves both
    // signals, so what was stopped is continued even if follow() changes the root meanwhile. At 25
    // percent the tree is stopped for 75 ms and runs for 25.
    std::vector<pid_t> held;
    if (const pid_t root = root_; root > 0) held = process_tree(root);
    for (const pid_t pid : held) ::kill(pid, SIGSTOP);
    std::this_thread::sleep_for(stopped);
    for (const pid_t pid : held) ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(running);
  }
}

}  // namespace gui
