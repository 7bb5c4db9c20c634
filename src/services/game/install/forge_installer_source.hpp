#pragma once
// Where a Forge or NeoForge installer may come from. The installer is a program the launcher
// runs, so only jars under the configured Forge and NeoForge repositories are fetched, and the
// official fallback only swaps the mirror's prefix for the official one.
#include <expected>
#include <string>
#include <string_view>

namespace services::game::install {

// Accepts a URL under the Forge mirror, the official Forge Maven or the NeoForge Maven whose
// remaining path is plain (letters, digits, "._+-" and "/", no empty, "." or ".." segment).
std::expected<void, std::string> check_installer_url(std::string_view url);

// The URL with every occurrence of the mirror's Forge prefix replaced by the official one.
std::string official_installer_url(std::string_view url);

// Every occurrence of `from` in `text` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace services::game::install
