/*
 * Decides for a single line of game output whether it is shown, through a chain of tests in which
 * the first one that settles the matter returns. Tests on the line as written come first (noise,
 * stderr, launcher tags), then keyword tests on a lower-cased copy mixed with tests for log level
 * markers. The tables hold the wording, but the order of the tests shapes the result just as much.
 * No state is kept between lines.
 */
#include "services/game/console_filter.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "infra/text.hpp"

namespace services::game::console_filter {
namespace {

using infra::text::ascii_lower;

// Compared with the start of the line as written, case included. A line that opens with a
// timestamp or level, such as "[main/INFO]: Loaded 5", is therefore not caught here, while "Loaded
// 5" is.
constexpr std::array<std::string_view, 31> NOISE_PREFIXES{
    "Picked up JAVA_TOOL_OPTIONS",
    "OpenJDK 64-Bit Server VM warning:", "SLF4J:", "Initializing LWJGL", "GLFW API version:",
    "[LWJGL] Version:", "Setting user:", "Environment: ", "Backend library: LWJGL",
    "Narrator library successfully loaded", "Created: ", "Loading [",
    "Reloading ResourceManager:", "Loaded ", "OpenAL initialized.", "Started on ", "[Datafixer ",
    "Skipping jar.Mod", "ModLauncher running:", "Using debug probe provider",
    "Java HotSpot(TM) 64-Bit", "SpongePowered MIXIN Subsystem", "MixinExtras",
    "Sound engine started", "Registering synthetic datapack", "Constructing ModContainer [",
    "Found mod file ", "Adding duplicate mod ", "authlib-injector [INFO]", "Scanning for mods...",
    // Mixin's start-up banner line.
    "Please visit http://www.spongepowered.org/"};

// Lines that start with one of these are decided at once, whatever their wording, length or level.
constexpr std::array<std::string_view, 7> LAUNCHER_TAGS{
    "[Launch]", "[ElyAuth]", "[Java]", "[Forge]", "[Fabric]", "[Quilt]", "[Vanilla]"};

// Searched anywhere in the lower-cased line, so entries must be written in lower case. Stems cover
// several forms: "ошибк" matches both "ошибка" and "ошибки".
constexpr std::array<std::string_view, 23> CRASH_WORDS{
    "exception",    "fatal",        "crash",           "crashed",
    "failed",       "failure",      "ошибк",           "cannot",
    "can't",        "unable",       "missing",         "conflict",
    "invalid",      "denied",       "abort",           "killed",
    "incompatible", "mixin apply",  "java.lang.",      "---- minecraft crash report ----",
    "#@!@#",        "crash report", "outofmemoryerror"};

constexpr std::array<std::string_view, 3> WARN_WORDS{"warn", "warning", "предупрежден"};

// Consulted only for lines without a level marker. "[Render thread/INFO]: Stopping server" is
// dropped before this table is reached, and short unmarked lines pass anyway, so it matters for
// long ones.
constexpr std::array<std::string_view, 13> MILESTONES{
    "loading minecraft",     "starting minecraft", "minecraft main menu", "done!",
    "fully initialized",     "connected to",       "joined the game",     "left the game",
    "lost connection",       "shutting down",      "stopping server",     "saving chunks",
    "preparing start region"};

constexpr std::array<std::string_view, 31> USEFUL_INFO{"mod loading",
                                                       "mods loaded",
                                                       "loaded ",
                                                       "missing dependency",
                                                       "missing mod",
                                                       "missing resource",
                                                       "requires:",
                                                       "version mismatch",
                                                       "failed to load",
                                                       "failed to start",
                                                       "failed to download",
                                                       "failed to apply",
                                                       "failed to initialize",
                                                       "could not",
                                                       "couldn't",
                                                       "timed out",
                                                       "timeout",
                                                       "access denied",
                                                       "permission denied",
                                                       "glfw error",
                                                       "report saved to",
                                                       "report written to",
                                                       "entered the game",
                                                       "disconnect",
                                                       "mixin transformation",
                                                       "bootstrap",
                                                       "launching target",
                                                       "launching minecraft",
                                                       "render thread",
                                                       "sound engine failed",
                                                       "sound engine error"};

template <std::size_t N>
bool contains_any(std::string_view lower, const std::array<std::string_view, N>& words) {
  // An empty word is found in every text. An array declared larger than its list of words is
  // padded with empty views, and without the guard one of those would make each line match.
  return std::ranges::any_of(words, [&](std::string_view w) {
    return !w.empty() && lower.find(w) != std::string_view::npos;
  });
}

template <std::size_t N>
bool starts_with_any(std::string_view text, const std::array<std::string_view, N>& prefixes) {
  // The same guard as above: every text starts with the empty string.
  return std::ranges::any_of(prefixes,
                             [&](std::string_view p) { return !p.empty() && text.starts_with(p); });
}

// A fixed set instead of std::isspace, which depends on the locale and is undefined for negative
// char values, as bytes of UTF-8 text can be.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a view into the caller's buffer. Leading space is kept, so an indented line does not
// match a prefix table.
std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Case-sensitive, for the upper-case level markers in the line as written.
bool has(std::string_view line, std::string_view tag) {
  return line.find(tag) != std::string_view::npos;
}

// The keyword tests read the line already lower-cased, so a call makes one lowered copy.
bool has_warn_signal(std::string_view lower) { return contains_any(lower, WARN_WORDS); }
bool has_milestone(std::string_view lower) { return contains_any(lower, MILESTONES); }
bool has_useful_info(std::string_view lower) { return contains_any(lower, USEFUL_INFO); }

}  // namespace

bool is_game_console_line_important(std::string_view raw, std::string_view source) {
  // Line endings go first, so that a bare "\r\n" counts as empty and the length test at the end
  // measures text only.
  const std::string_view line = trim_end(raw);
  if (line.empty()) return false;
  // Stands before the stderr test, so that known JVM chatter is dropped on that stream too.
  if (starts_with_any(line, NOISE_PREFIXES)) return false;
  const bool from_stderr = source == "stderr";
  // Unbracketed stderr output, such as the "\tat ..." lines of a stack trace, is kept whole.
  // Bracketed lines go on to the level tests, which can still drop them.
  if (from_stderr && !line.starts_with('[')) return true;
  if (starts_with_any(line, LAUNCHER_TAGS)) return !line.starts_with("[Launch] LWJGL");

  // The copy is made only for lines the cheaper tests left undecided; `line` itself is still
  // needed for the upper-case markers.
  const std::string lower = ascii_lower(line);
  // Outranks the level, so "[main/INFO]: Failed to load" is kept although it is only an INFO line.
  if (contains_any(lower, CRASH_WORDS)) return true;
  const bool warn = has_warn_signal(lower);
  if (has(line, "/ERROR]:") || has(line, "/FATAL]:")) return true;
  if (has(line, "/WARN]:") || has(line, "/WARNING]:")) return true;
  // DEBUG and TRACE lines, like the INFO lines below, pass only with a warning word; their length
  // and milestones do not count.
  if (has(line, "/DEBUG]:") || has(line, "/TRACE]:")) return warn;
  if (has(line, "/INFO]:")) return warn;
  // Reached only without a level marker. A line of 200 bytes passes on length alone, one of 201
  // needs another reason. Bytes are counted, not letters: 101 Cyrillic letters in UTF-8 take 202.
  return warn || has_milestone(lower) || has_useful_info(lower) || from_stderr || line.size() < 201;
}

}  // namespace services::game::console_filter
