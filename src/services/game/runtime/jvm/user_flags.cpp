/*
 * Splits the user's option text into tokens, checks each against the refused flags in turn, and
 * appends the others to the caller's list with placeholders filled in. Each refused flag produces
 * one note through the sink, and a value given as a separate token is skipped with it.
 */
#include "services/game/runtime/jvm/user_flags.hpp"

#include <array>
#include <cstdio>
#include <span>
#include <utility>

#include "services/java/option_text.hpp"

namespace services::game::runtime::jvm {
namespace {

// The search goes on behind the inserted value, so a value that contains its own key is not
// expanded again and the loop ends.
void replace_all(std::string& text, std::string_view key, std::string_view value) {
  for (std::size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

// Compared as prefixes, so "-agentlib:jdwp" is caught whatever options follow it.
constexpr std::array<std::string_view, 4> FORBIDDEN_PREFIXES{"-agentlib:", "-agentpath:", "-Xrun",
                                                             "-Xdebug"};

bool starts_with_any(std::string_view token, std::span<const std::string_view> prefixes) {
  for (std::string_view p : prefixes)
    if (token.starts_with(p)) return true;
  return false;
}

}  // namespace

// The passes run one after another, so a key inside an inserted value is filled in only if its own
// pass comes later: "${version}" within the class path is replaced, "${classpath}" within the
// version is not.
std::string replace_basic_placeholders(std::string_view text, const PlaceholderValues& values) {
  std::string out(text);
  replace_all(out, "${classpath}", values.classpath);
  replace_all(out, "${natives}", values.natives_dir);
  replace_all(out, "${gameDir}", values.game_dir);
  replace_all(out, "${assetsDir}", values.assets_dir);
  replace_all(out, "${version}", values.version_id);
  return out;
}

void write_to_stderr(std::string_view line) {
  // Written by length, since a string view need not end with a zero byte.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// With "-Xss2m -cp a.jar -Dx=1", `out` gains "-Xss2m" and "-Dx=1". A refused flag at the very end
// has no value to skip, and the extra step just ends the loop.
void append_user_jvm_options(std::string_view options, const PlaceholderValues& values,
                             std::vector<std::string>& out, const DiagnosticSink& diagnostic) {
  const std::vector<std::string_view> tokens =
      services::java::option_text::split_jvm_options(options);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view t = tokens[i];
    if (starts_with_any(t, FORBIDDEN_PREFIXES)) {
      diagnostic("[JavaSettings] Запрещённый флаг пропущен: " + std::string(t) + "\n");
    } else if (t == "-cp" || t == "-classpath") {
      diagnostic(
          "[JavaSettings] Пользовательский -cp/-classpath игнорирован (обязательный classpath "
          "задаётся лаунчером).\n");
      ++i;  // the flag's value goes with it
    } else if (t == "-p" || t == "--module-path") {
      diagnostic("[JavaSettings] Флаг модулей игнорирован: " + std::string(t) + "\n");
      ++i;
    } else if (t == "-Djava.library.path") {
      diagnostic(
          "[JavaSettings] Пользовательский -Djava.library.path игнорирован (обязательный natives "
          "задаётся лаунчером).\n");
      ++i;
    } else if (t.starts_with("-Djava.library.path=")) {
      diagnostic(
          "[JavaSettings] Пользовательский -Djava.library.path=... игнорирован (обязательный "
          "natives задаётся лаунчером).\n");
    } else {
      // Filled in after the split, so a folder path with spaces stays within one argument.
      out.push_back(replace_basic_placeholders(t, values));
    }
  }
}

}  // namespace services::game::runtime::jvm
