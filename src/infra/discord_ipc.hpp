#pragma once
// Discord's local IPC: a Unix stream socket "discord-ipc-0" … "discord-ipc-9" in the runtime or
// temporary folder (or the sub-folders of its Flatpak and Snap packagings), carrying frames of
// op code, payload length (both 32-bit little-endian) and compact JSON.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/unique_fd.hpp"

namespace infra::discord_ipc {

inline constexpr std::uint32_t OP_HANDSHAKE = 0;
inline constexpr std::uint32_t OP_FRAME = 1;
inline constexpr std::uint32_t OP_CLOSE = 2;
// Discord's replies are small; a longer announced payload is no Discord at all.
inline constexpr std::uint32_t MAX_REPLY_BYTES = 64 * 1024;
// No step may hold the caller longer than this: a hung peer must not freeze the launcher.
inline constexpr std::chrono::milliseconds IO_LIMIT{2000};

struct Frame {
  std::uint32_t op = 0;
  std::string payload;
};

// The candidate socket paths in the folders (runtime folder first, then the temporary ones), in
// the order they are tried.
std::vector<std::filesystem::path> candidate_socket_paths(
    const std::vector<std::filesystem::path>& folders);

// The first candidate that accepts a connection, with send and receive limits set.
std::expected<infra::UniqueFd, std::string> connect_first(
    const std::vector<std::filesystem::path>& folders);

// The frame's bytes: header and payload.
std::string encode_frame(std::uint32_t op, std::string_view payload);

// Writes one whole frame; a closed peer is an error, never a signal.
std::expected<void, std::string> send_frame(int fd, std::uint32_t op, std::string_view payload);

// Reads one whole frame; refused when its payload is longer than `max_payload`.
std::expected<Frame, std::string> read_frame(int fd, std::uint32_t max_payload = MAX_REPLY_BYTES);

}  // namespace infra::discord_ipc
