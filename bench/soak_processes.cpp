/*
 * Walks /proc to find a process tree and turns its members' stat, comm and smaps into one
 * ProcessFigures. Each sample finds the tree afresh and nothing is kept between calls, so the
 * caller holds two samples and hands them to cpu_between for the difference. A process may end
 * while it is being read: its stat then comes back empty and it is passed over.
 */
#include "soak_processes.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace soak {
namespace {

// Maps parents to children in one pass, then walks breadth first from root, which heads the result
// even if /proc showed nothing.
std::vector<int> descendants(int root) {
  std::map<int, std::vector<int>> children;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      // atoi gives 0 for names that are not numbers, such as "self", so only process directories
      // go on.
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
      // The name in parentheses may itself hold spaces or ")", so the fields are counted from the
      // last one.
      const auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state;
      int ppid;
      rest >> state >> ppid;
      children[ppid].push_back(pid);
    }
    closedir(d);
  }
  std::vector<int> out{root};
  // By index, because push_back may move the vector while it is being walked.
  for (std::size_t i = 0; i < out.size(); ++i)
    for (int c : children[out[i]]) out.push_back(c);
  return out;
}

// A mapping's line in smaps: "start-end perms offset dev inode [path]".
std::string mapping_path(const std::string& line) {
  std::istringstream fields(line);
  std::string field, path;
  for (int i = 0; i < 5; ++i) fields >> field;
  std::getline(fields >> std::ws, path);
  return path;
}

// name_length drops the label; stod then skips the blanks and stops before "kB", so 2048 kB gives
// 2.0.
double kib_field(const std::string& line, std::size_t name_length) {
  return std::stod(line.substr(name_length)) / 1024.0;
}

// Adds one process's memory from its smaps; a web process's PSS also by what holds it.
void add_memory(ProcessFigures& f, const std::string& smaps, bool is_web, bool is_ui) {
  std::istringstream lines(smaps);
  bool own = false;
  for (std::string line; std::getline(lines, line);) {
    // "Anonymous:" also begins with a hex digit; the dash before the first space is what marks a
    // mapping line.
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      const std::string path = mapping_path(line);
      own = path.empty() || path == "[heap]" || path.starts_with("[stack");
      continue;
    }
    if (line.starts_with("Anonymous:")) {
      const double mib = kib_field(line, 10);
      f.anon_mib += mib;
      if (is_web) f.web_anon_mib += mib;
      if (is_ui) f.ui_anon_mib += mib;
      continue;
    }
    if (!line.starts_with("Pss:")) continue;
    const double mib = kib_field(line, 4);
    f.pss_mib += mib;
    if (!is_web) continue;
    f.web_pss_mib += mib;
    (own ? f.web_heap_mib : f.web_files_mib) += mib;
  }
}

ProcessFigures read_processes(int root, bool memory) {
  ProcessFigures f;
  f.ui = root;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int pid : descendants(root)) {
    const std::string base = "/proc/" + std::to_string(pid);
    const std::string stat = read_text(base + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string x; rest >> x;) fields.push_back(x);
    // utime and stime are the 14th and 15th fields; the state is the 3rd.
    if (fields.size() < 13) continue;
    f.cpu_s[pid] = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
    const bool is_web = read_text(base + "/comm").starts_with("WebKit");
    if (is_web) f.web.insert(pid);
    if (memory) add_memory(f, read_text(base + "/smaps"), is_web, pid == root);
  }
  return f;
}

}  // namespace

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ProcessFigures sample(int root) { return read_processes(root, true); }
ProcessFigures sample_cpu(int root) { return read_processes(root, false); }

CpuSpent cpu_between(const ProcessFigures& a, const ProcessFigures& b) {
  CpuSpent spent;
  for (const auto& [pid, s] : b.cpu_s) {
    const auto before = a.cpu_s.find(pid);
    // A process missing from a counts from 0, with its whole time; one missing from b adds
    // nothing, so what it spent is not in the sum.
    const double d = s - (before == a.cpu_s.end() ? 0 : before->second);
    spent.all += d;
    if (b.web.count(pid)) spent.web += d;
    if (pid == b.ui) spent.ui += d;
  }
  return spent;
}

}  // namespace soak
