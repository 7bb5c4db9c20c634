#pragma once
// Installing a verified package over the program folder: unpacked into a staging folder beside
// it, checked, flushed to the disk, then swapped in with the program folder in one step. Whatever
// ends the install, the program folder holds the old program or the new one; the folder it
// replaced is removed at the next start.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace shell::updater {

// The folder `cmake --install` made: the program at bin/<name> and a VERSION file at the top.
struct InstallLocation {
  std::filesystem::path folder;
  std::filesystem::path executable;  // inside `folder`, the path a restart starts
};

// Where the running program (at `executable`) can replace itself. Fails, saying why, when it is
// not in a folder of that shape (run from a build, or installed by the system) or when that
// folder or the folder holding it is not writable.
std::expected<InstallLocation, std::string> install_location(
    const std::filesystem::path& executable);

// Unpacks the package file beside the program folder, requires its VERSION to be exactly
// `version` and its bin/ to hold the program (else the error begins with NOT_GENUINE_STEP), then
// swaps it in. A file system that cannot exchange two folders in one step refuses the install,
// leaving the program as it was. The error names the failed step.
std::expected<void, std::string> install_package(const std::filesystem::path& package,
                                                 std::string_view version,
                                                 const InstallLocation& where);

// Removes what an earlier update left beside the program folder: the replaced folder and any
// staging folder of an install that did not finish.
void remove_leftovers(const InstallLocation& where);

}  // namespace shell::updater
