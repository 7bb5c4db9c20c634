/*
 * Reads and changes the shader choice that an instance folder keeps in two text files. Reading
 * turns the first file that yields text into a ShaderPackSelection, iris.properties before
 * optionsshaders.txt, and writing updates both so that they agree. Clearing and renaming read the
 * selection, compare its pack with the given name and write only on a match. A read or write error
 * ends the call and goes back to the caller.
 */
#include "services/game/options_txt/shader_selection.hpp"

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/options_txt/properties.hpp"

namespace services::game::options_txt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPackKey = "shaderPack";
constexpr std::string_view kEnableKey = "enableShaders";
constexpr std::string_view kIrisHeader =
    "# This file stores configuration options for Iris, such as the currently active "
    "shaderpack\n";

fs::path iris_properties(const fs::path& folder) { return folder / "config" / "iris.properties"; }
fs::path optionsshaders(const fs::path& folder) { return folder / "optionsshaders.txt"; }

// Without an enableShaders line shaders count as on, and so does every value but "false" in any
// ASCII case. If a key is repeated, its last line wins.
ShaderPackSelection from_iris(const std::string& text) {
  ShaderPackSelection out{.shader_pack = std::nullopt, .enabled = true};
  for (const std::string& line : split_lines(text)) {
    if (auto pack = parse_properties_value(line, kPackKey))
      out.shader_pack = normalize_shader_pack_name(unescape_properties_value(*pack));
    else if (auto enable = parse_properties_value(line, kEnableKey))
      out.enabled = !infra::text::equals_ascii_ci(*enable, "false");
  }
  return out;
}

// This format has no separate switch: shaders are on exactly when the first shaderPack line
// normalizes to a name. Later shaderPack lines are not looked at.
ShaderPackSelection from_optionsshaders(const std::string& text) {
  for (const std::string& line : split_lines(text)) {
    if (auto pack = parse_properties_value(line, kPackKey)) {
      auto name = normalize_shader_pack_name(unescape_properties_value(*pack));
      return {.shader_pack = name, .enabled = name.has_value()};
    }
  }
  return {};
}

}  // namespace

std::expected<ShaderPackSelection, std::string> read_shader_pack_selection(const fs::path& folder) {
  // An iris.properties that yields text decides alone, even when it names no pack; the two files
  // are never merged.
  if (auto iris = TRY(read_properties_file(iris_properties(folder)))) return from_iris(*iris);
  if (auto shaders = TRY(read_properties_file(optionsshaders(folder))))
    return from_optionsshaders(*shaders);
  return ShaderPackSelection{};
}

std::expected<void, std::string> write_shader_pack_selection(const fs::path& folder,
                                                             const ShaderPackSelection& selection) {
  const std::string pack = selection.shader_pack.value_or("");
  // Shaders cannot be on without a pack: enabled = true with no name writes enableShaders as
  // "false" and "OFF" to optionsshaders.txt.
  const bool on = selection.enabled && selection.shader_pack.has_value();

  const std::string iris =
      TRY(read_properties_file(iris_properties(folder))).value_or(std::string(kIrisHeader));
  const std::string with_pack = upsert_properties_key(iris, kPackKey, pack);
  // An error here returns before optionsshaders.txt is touched.
  TRY(write_text_file(iris_properties(folder),
                      upsert_properties_key(with_pack, kEnableKey, on ? "true" : "false")));

  const std::string shaders = TRY(read_properties_file(optionsshaders(folder))).value_or("");
  return write_text_file(optionsshaders(folder),
                         upsert_properties_key(shaders, kPackKey, on ? pack : "OFF"));
}

std::expected<void, std::string> clear_shader_pack_if_matches(const fs::path& folder,
                                                              std::string_view name) {
  ShaderPackSelection selection = TRY(read_shader_pack_selection(folder));
  // An empty optional equals no name, so an instance without a chosen pack returns here and
  // neither file is written.
  if (selection.shader_pack != name) return {};
  // Only the flag changes: the name still goes to iris.properties, while optionsshaders.txt gets
  // "OFF".
  selection.enabled = false;
  return write_shader_pack_selection(folder, selection);
}

std::expected<void, std::string> rename_shader_pack_if_matches(const fs::path& folder,
                                                               std::string_view from,
                                                               std::string_view to) {
  ShaderPackSelection selection = TRY(read_shader_pack_selection(folder));
  if (selection.shader_pack != from) return {};
  selection.shader_pack = std::string(to);
  return write_shader_pack_selection(folder, selection);
}

}  // namespace services::game::options_txt
