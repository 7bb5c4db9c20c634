#pragma once
// Installing a game version and removing it exclude each other, so that a version ends either
// installed whole or removed whole: an installation holds its version while it writes it, a
// removal of a held version is refused, and an installation that starts while the version is
// being removed waits for the removal to end.
#include <expected>
#include <string>
#include <string_view>

namespace services::game::version_remove {

class VersionHold {
 public:
  enum class Kind { install, removal };
  VersionHold(Kind kind, std::string version_id)
      : kind_(kind), version_id_(std::move(version_id)) {}
  VersionHold(VersionHold&& other) noexcept;
  VersionHold& operator=(VersionHold&&) = delete;
  VersionHold(const VersionHold&) = delete;
  ~VersionHold();

 private:
  Kind kind_;
  std::string version_id_;
  bool held_ = true;
};

// Held by an installation of the version for as long as it writes the version's files; several
// installations may hold one version at once.
VersionHold hold_for_install(std::string_view version_id);

// Held by a removal of the version's files; refused with a message while it is being installed.
std::expected<VersionHold, std::string> hold_for_removal(std::string_view version_id);

}  // namespace services::game::version_remove
