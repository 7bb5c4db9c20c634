#pragma once
// The real quarnel-invoke tool, built beside the test binary, run once per command.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/run_program.hpp"
#include "services/game/settings/game_root.hpp"

namespace invoke_tool {

// The game root of the isolated home the tool runs in, as the program finds it.
inline std::filesystem::path game_root() {
  auto root = services::game::settings::game_root_dir();
  EXPECT_TRUE(root.has_value());
  return root.value_or(std::filesystem::path());
}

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

// The tool run in the background with its standard error written to a file, so that a test
// sees what it prints while it runs (such as the event of a wait it has begun).
class InBackground {
 public:
  InBackground(const std::string& name, const nlohmann::json& args,
               std::filesystem::path errors_file, std::vector<std::string> options = {})
      : InBackground(with_command(std::move(options), name, args), std::move(errors_file)) {}

  // The tool's whole command line (several commands given with --run, say).
  InBackground(std::vector<std::string> arguments, std::filesystem::path errors_file)
      : errors_(std::move(errors_file)) {
    std::vector<std::string> line{"-c", "exec \"$@\" 2>\"$0\"", errors_.string(),
                                  tool_path().string()};
    line.insert(line.end(), arguments.begin(), arguments.end());
    run_ = std::async(std::launch::async, [line] {
      return platform::run_program("/bin/sh", line, std::chrono::seconds(120));
    });
  }

  // Whether a line holding `text` has been printed; looked for until `limit` has passed.
  bool printed(std::string_view text, std::chrono::seconds limit = std::chrono::seconds(60)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (errors().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Waits for the tool's end.
  Answer answer() {
    auto run = run_.get();
    EXPECT_TRUE(run.has_value()) << run.error();
    if (!run) return {};
    Answer answer{run->status.success(), nullptr, run->standard_output, errors()};
    if (answer.ok) answer.value = nlohmann::json::parse(run->standard_output, nullptr, false);
    return answer;
  }

 private:
  static std::vector<std::string> with_command(std::vector<std::string> options,
                                               const std::string& name,
                                               const nlohmann::json& args) {
    options.push_back(name);
    options.push_back(args.dump());
    return options;
  }

  std::string errors() const {
    std::ifstream in(errors_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path errors_;
  std::future<std::expected<platform::ProgramRun, std::string>> run_;
};

}  // namespace invoke_tool
