#pragma once
// An opener that records what it was asked to show, or fails as a missing program would.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/opener.hpp"

namespace fakes {

class RecordingOpener final : public platform::Opener {
 public:
  std::expected<void, std::string> open(const std::filesystem::path& target) override {
    if (failure) return std::unexpected(*failure);
    opened.push_back(target);
    return {};
  }

  std::vector<std::filesystem::path> opened;
  std::optional<std::string> failure;  // set to make every open fail with this text
};

}  // namespace fakes
