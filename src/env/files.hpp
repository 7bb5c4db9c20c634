#pragma once
// Finding and loading .env files into the environment overlay (env/overlay.hpp). Nothing here
// reports a failure: a missing folder, an unreadable file or a bad line is skipped.
//
// A .env file is found by walking up from the working folder, so it may be any project's: it
// sets only the variables below, never one the real environment has (the overlay's reads put
// that first), and the launcher's own API server, which receives the platform account's and
// Ely.by's tokens, is taken only from a .env in the program's own folders. Every other variable
// (the services' QUARNEL_*_URL, HOME, PATH...) comes from the real environment alone.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "env/overlay.hpp"

namespace env {

// The variables a .env file may set.
inline constexpr std::array<std::string_view, 5> DOTENV_VARIABLES = {
    "PLATFORM_API_BASE_URL", "VITE_API_BASE_URL", "DISCORD_APPLICATION_ID",
    "DISCORD_RPC_SMALL_IMAGE_KEY", "MS_CLIENT_SECRET"};
// Of those, the ones that name where tokens are sent: taken only from a .env in the
// executable's folder or the program folder above it (the two the updater carries over).
inline constexpr std::array<std::string_view, 2> DOTENV_ADDRESS_VARIABLES = {
    "PLATFORM_API_BASE_URL", "VITE_API_BASE_URL"};

// The most one .env file may hold: found walking up from the working folder, it may be another
// project's, and real ones are some lines of settings. A larger one is left unread, said on
// stderr.
inline constexpr std::uint64_t MAX_ENV_FILE_BYTES = 1ull << 20;

// Sets the variables of one .env file in the overlay, up to its first line that does not parse:
// those of DOTENV_VARIABLES, an address only when the file lies in the program's folders (one
// left out is said once on stderr).
void load_env_file(const std::filesystem::path& file, Override override);

// True when `file` lies in the executable's folder or in the program folder above it.
bool in_program_folders(const std::filesystem::path& file);

// Tests: the folder taken as the executable's (none: the real one).
void set_executable_folder_for_tests(std::optional<std::filesystem::path> folder);

// Override-loads the first .env found in `folder` and up to 15 of its ancestors.
void load_dotenv_walking_up(const std::filesystem::path& folder);

// The program entry's loads: walk-ups from the working and the executable's folder, then
// ".env", "../.env" and "src/.env" of the working folder.
void load_entry_env();

// The entry's loads, then ".env" and "../.env" of the folder the program was built from.
void load_dotenv_files();

// The HTTP clients' load: the first .env of the working folder or any ancestor, keeping
// variables that are already set.
void load_dotenv_plain_from_cwd();

}  // namespace env
