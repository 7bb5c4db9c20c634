#pragma once
// Finding and loading .env files into the environment overlay (env/overlay.hpp). Nothing here
// reports a failure: a missing folder, an unreadable file or a bad line is skipped.
#include <cstdint>
#include <filesystem>

#include "env/overlay.hpp"

namespace env {

// The most one .env file may hold: found walking up from the working folder, it may be another
// project's, and real ones are some lines of settings. A larger one is left unread, said on
// stderr.
inline constexpr std::uint64_t MAX_ENV_FILE_BYTES = 1ull << 20;

// Sets the variables of one .env file in the overlay, up to its first line that does not parse.
void load_env_file(const std::filesystem::path& file, Override override);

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
