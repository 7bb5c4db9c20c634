#pragma once
// Checking custom JVM options before they are used: fixed rules (refused, experimental, huge
// heap), then one trial run of the chosen Java with the options that passed.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/java.hpp"

namespace services::java::validate {

using models::java::JavaArgsValidationResult;

// The trial run only prints the VM settings and the version; a run that takes longer than this
// (options that keep the JVM from exiting) is killed and reported as failed.
inline constexpr std::chrono::milliseconds TRIAL_TIME_LIMIT{30000};

struct TokenReview {
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::vector<std::string> kept;  // what the trial run gets
};

// The rules alone, token by token; refused tokens are not kept.
TokenReview review_java_args(std::string_view args);

// Runs `{java} -XshowSettings:vm {kept…} -version` (java: `java_path` when not blank, else
// "java" from the search path). Fails only when Java cannot be started.
std::expected<JavaArgsValidationResult, std::string> validate_java_args(
    const std::optional<std::string>& java_path, std::string_view args,
    std::chrono::milliseconds time_limit = TRIAL_TIME_LIMIT);

}  // namespace services::java::validate
