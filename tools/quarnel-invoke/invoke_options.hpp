#pragma once
// The command line of quarnel-invoke:
//   quarnel-invoke [OPTIONS] NAME [JSON-ARGS]
//   quarnel-invoke [OPTIONS] --run LABEL NAME JSON-ARGS [--run LABEL NAME JSON-ARGS]...
// OPTIONS: --wait-event NAME, --timeout SECONDS, --cancel-on-line TEXT,
//          --cancel-job-on-line LABEL=TEXT, --show-secrets.
#include <chrono>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "secret_mask.hpp"

namespace quarnel_invoke {

// One of several commands run side by side in one process, as the page runs them: its job is
// named LABEL (the `jobId` of its arguments, unless they name one of their own).
struct LabelledCommand {
  std::string label;
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

// `cancel_download` run once when an event line holding `text` has been printed: of the job
// `label` alone, or of every running job when it names none.
struct CancelOnLine {
  std::string text;
  std::optional<std::string> label;
};

struct InvokeOptions {
  // The one command, unless `several` are given.
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::vector<LabelledCommand> several;
  std::optional<std::string> wait_event;
  std::optional<std::chrono::milliseconds> timeout;
  std::vector<CancelOnLine> cancels;
  // Token fields of the answer and the events printed whole instead of masked.
  Secrets secrets = Secrets::masked;
};

inline constexpr const char* usage =
    "usage: quarnel-invoke [--wait-event NAME] [--timeout SECONDS] [--cancel-on-line TEXT] "
    "[--cancel-job-on-line LABEL=TEXT] [--show-secrets] NAME [JSON-ARGS]\n"
    "   or: quarnel-invoke [options] --run LABEL NAME JSON-ARGS [--run LABEL NAME JSON-ARGS]...";

// `arguments` without the program path.
std::expected<InvokeOptions, std::string> parse_invoke_options(
    std::span<const std::string> arguments);

}  // namespace quarnel_invoke
