#pragma once
// What a program and the processes it started cost, read from /proc: their memory (PSS, and
// anonymous memory: what they made themselves, which no other process shares or could read again
// from a file) and the CPU each spent. WebKit's processes (the web process and the network
// process: "web") are counted apart, as is the program's own process ("ui").
#include <map>
#include <set>
#include <string>

namespace soak {

struct ProcessFigures {
  double pss_mib = 0;       // the program and every process it started
  double anon_mib = 0;      // their anonymous memory
  double ui_anon_mib = 0;   // the program's own process's
  double web_anon_mib = 0;  // the WebKit processes'
  double web_pss_mib = 0;
  // The WebKit processes' PSS by what holds it: their own heaps (anonymous, brk heap and stacks,
  // what the allocators keep) and mapped files (libraries' code and data, which the kernel may
  // drop and read again; their pages are split between the processes sharing them).
  double web_heap_mib = 0;
  double web_files_mib = 0;
  std::map<int, double> cpu_s;  // user + system seconds of each live process
  std::set<int> web;
  int ui = 0;
};

// Every figure of `root` and its descendants.
ProcessFigures sample(int root);
// Only the CPU seconds (cheap enough to read every second).
ProcessFigures sample_cpu(int root);

struct CpuSpent {
  double all = 0, web = 0, ui = 0;
};
// CPU seconds spent between two samples of the same processes.
CpuSpent cpu_between(const ProcessFigures& a, const ProcessFigures& b);

std::string read_text(const std::string& path);

}  // namespace soak
