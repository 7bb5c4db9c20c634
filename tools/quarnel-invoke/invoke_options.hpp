#pragma once
// The command line of quarnel-invoke:
//   quarnel-invoke [--wait-event NAME] [--timeout SECONDS] [--cancel-on-line TEXT] [--show-secrets]
//                  NAME [JSON-ARGS]
#include <chrono>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "secret_mask.hpp"

namespace quarnel_invoke {

struct InvokeOptions {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::optional<std::string> wait_event;
  std::optional<std::chrono::milliseconds> timeout;
  // Runs `cancel_download` once, as the page's cancel button would, when an event line holding
  // this text has been printed.
  std::optional<std::string> cancel_on_line;
  // Token fields of the answer and the events printed whole instead of masked.
  Secrets secrets = Secrets::masked;
};

inline constexpr const char* usage =
    "usage: quarnel-invoke [--wait-event NAME] [--timeout SECONDS] [--cancel-on-line TEXT] "
    "[--show-secrets] NAME [JSON-ARGS]";

// `arguments` without the program path.
std::expected<InvokeOptions, std::string> parse_invoke_options(
    std::span<const std::string> arguments);

}  // namespace quarnel_invoke
