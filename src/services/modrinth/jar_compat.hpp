#pragma once
// Whether a mod jar that no content service knows fits a game version, judged by the range its
// own metadata declares: fabric.mod.json first, then META-INF/mods.toml and
// META-INF/neoforge.mods.toml (scanned as text, not parsed as TOML).
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services::modrinth::jar_compat {

struct McVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const McVersion&) const = default;
};

struct JarCompatVerdict {
  bool supported = false;
  std::optional<std::string> display_name;  // from the metadata file that decided
};

// "1.20.1" → (1, 20, 1); a leading "v", a third piece's digit prefix ("4-rc1") and a missing
// patch are accepted; "1", "1.20-pre1" and snapshots give none.
std::optional<McVersion> parse_mc_version(std::string_view text);

// The Fabric range rules ("*", "1.20.x", "1.20", ">=1.20 <1.21", "~1.20.1", "^1.20"); none
// when the range cannot decide.
std::optional<bool> fabric_range_supports(std::string_view range, const McVersion& game);
// The Maven range rules ("[1.20,1.21)", "[1.20.1]", "(,1.19.4]", "*", and a union of sets such
// as "[1.20,1.20.6],[1.21,)"); none when undecidable.
std::optional<bool> maven_range_supports(std::string_view range, const McVersion& game);

struct TomlFacts {
  std::optional<std::string> display_name;
  std::optional<std::string> minecraft_range;
};
// The displayName and the versionRange of the minecraft dependency, found by the text rules.
TomlFacts scan_mods_toml(std::string_view text);

// None when the jar cannot tell (unreadable, no usable range, a snapshot game version).
std::optional<JarCompatVerdict> jar_supports_game_version(const std::filesystem::path& jar,
                                                          std::string_view game_version);

}  // namespace services::modrinth::jar_compat
