#pragma once
// The first step of a failed update download or install names what went wrong, so the page can
// say it in the user's words: a package refused by its checks, a download that stopped on the
// way, a full disk. Other failures keep the step they failed in.
#include <string_view>

namespace shell::updater {

inline constexpr std::string_view NOT_GENUINE_STEP = "the package did not verify: ";
inline constexpr std::string_view STOPPED_STEP = "the download stopped: ";
inline constexpr std::string_view DISK_FULL_STEP = "the disk is full: ";

// Whether the system's text in `message` says that the disk (or the user's quota) is full.
bool tells_disk_full(std::string_view message);

}  // namespace shell::updater
