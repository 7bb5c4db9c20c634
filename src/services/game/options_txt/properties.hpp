#pragma once
// Line-based edits of the game's key=value settings files (iris.properties, optionsshaders.txt)
// and the text rules shared with options.txt: lines split at line feeds (a carriage return
// before one goes with it), files read as UTF-8 and written back whole.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::game::options_txt {

// No empty line is produced for a final line feed.
std::vector<std::string> split_lines(std::string_view text);

// The trimmed value after the first "=" when the trimmed part before it is `key`; none for
// comments ("#", "!"), lines without "=" and other keys.
std::optional<std::string> parse_properties_value(std::string_view line, std::string_view key);

// Every line of `key` replaced by key=escaped value (appended when there is none); the text
// ends with a line feed.
std::string upsert_properties_key(std::string_view text, std::string_view key,
                                  std::string_view value);

// Undoes the properties escapes (\n \r \t, \uXXXX, "\x" for x) of a value.
std::string unescape_properties_value(std::string_view value);

// The trimmed name; none for blank, "off" in any case and "(internal)".
std::optional<std::string> normalize_shader_pack_name(std::string_view raw);

// None when the path is not a regular file.
std::expected<std::optional<std::string>, std::string> read_properties_file(
    const std::filesystem::path& path);

// Creates the parent folder and replaces the file whole (temporary file, then rename).
std::expected<void, std::string> write_text_file(const std::filesystem::path& path,
                                                 std::string_view text);

// The same, with `write_failure` before the system's error text when the write fails.
std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view text,
                                                  std::string_view write_failure);

}  // namespace services::game::options_txt
