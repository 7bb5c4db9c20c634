#pragma once
// Modern versions whose description brings no LWJGL (some custom and loader versions) get
// LWJGL 3.3.3 from the public Maven mirror: its jars on the classpath, its native jars beside
// them (not unpacked).
#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/game/runtime/launch_prep/classpath.hpp"

namespace services::game::runtime::launch_prep {

inline constexpr std::string_view LWJGL_FALLBACK_VERSION = "3.3.3";
inline constexpr std::array<std::string_view, 7> LWJGL_FALLBACK_MODULES{
    "lwjgl",     "lwjgl-glfw",     "lwjgl-openal", "lwjgl-opengl",
    "lwjgl-stb", "lwjgl-freetype", "lwjgl-tinyfd"};

// Whether some entry's file name starts with "lwjgl-glfw-".
bool classpath_has_lwjgl_glfw(const std::vector<std::filesystem::path>& entries);

// Runs only for releases 1.17 and newer without an LWJGL GLFW jar on the classpath.
std::expected<void, std::string> ensure_lwjgl_fallback_for_modern_versions(
    app::EventSink& app, ClasspathBuilder& classpath, const std::filesystem::path& libraries_dir,
    std::string_view base_id);

}  // namespace services::game::runtime::launch_prep
