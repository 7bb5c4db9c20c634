#pragma once
// The real quarnel-invoke tool, built beside the test binary, run once per command.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/run_program.hpp"

namespace invoke_tool {

inline std::filesystem::path tool_path() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quarnel-invoke";
}

struct Answer {
  bool ok = false;
  nlohmann::json value;  // the answer when ok
  std::string output;    // standard output as printed
  std::string errors;    // standard error (events are printed there)
};

// `options` come before the command name (such as --wait-event NAME). A run past `limit` is
// killed and fails.
inline Answer invoke(const std::string& name, const nlohmann::json& args,
                     std::vector<std::string> options = {},
                     std::chrono::seconds limit = std::chrono::seconds(120)) {
  options.push_back(name);
  options.push_back(args.dump());
  auto run = platform::run_program(tool_path().string(), options, limit);
  EXPECT_TRUE(run.has_value()) << run.error();
  if (!run) return {};
  Answer answer{run->status.success(), nullptr, run->standard_output, run->standard_error};
  if (answer.ok) answer.value = nlohmann::json::parse(run->standard_output, nullptr, false);
  return answer;
}

}  // namespace invoke_tool
