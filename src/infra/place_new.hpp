#pragma once
// Moving a finished file to a name where nothing is, on any disk: a file already there is never
// replaced, and the name holds nothing before it holds the whole file. Where the disk takes the
// rename flag for that, in one step; else through a second hard link; else (FAT and exFAT
// drivers that have neither) by a plain rename while the folder is locked, so that no other
// placing looks at the name and renames onto it meanwhile.
#include <expected>
#include <filesystem>
#include <system_error>

namespace infra {

// `from` at `to`, or file_exists when something is at `to` (the caller picks another name), or
// the system's error; `from` is left where it was on every failure.
std::expected<void, std::error_code> place_new(const std::filesystem::path& from,
                                               const std::filesystem::path& to);

}  // namespace infra
