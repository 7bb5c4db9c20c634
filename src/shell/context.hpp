#pragma once
// The application context: the built-in configuration with the embedded page and the decoded
// default window icon, built once before the event loop and read-only afterwards.
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "shell/embedded_assets.hpp"
#include "shell/icon.hpp"

namespace shell {

struct ApplicationContext {
  AssetTable assets;
  std::optional<Icon> default_window_icon;
};

// Checks the table (sorted, with "/index.html") and decodes the icon PNG.
std::expected<ApplicationContext, std::string> build_context(
    AssetTable assets, std::span<const unsigned char> icon_png);

std::expected<Icon, std::string> decode_png_icon(std::span<const unsigned char> png);

// Runs `job` on a new thread with `stack_bytes` of stack and the name `name`, and waits for it.
// The error is the system's reason when the thread cannot be created.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                                          std::function<void()> job);

inline constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

}  // namespace shell
