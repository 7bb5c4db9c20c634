#pragma once
// Which lines of the game's output reach the console view: errors, warnings, crashes,
// milestones, mod-loading problems and short lines; the start-up chatter of the JVM, LWJGL,
// Mixin and the mod loaders is dropped. Keyword tests lower-case ASCII letters only.
#include <string_view>

namespace services::game::console_filter {

// `source` is "stdout" or "stderr".
bool is_game_console_line_important(std::string_view line, std::string_view source);

}  // namespace services::game::console_filter
