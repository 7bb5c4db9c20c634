#pragma once
// Reading a command's parameters from the page's argument object. Each parameter sits under its
// camelCase key; a failure names the key and the command, and the command then does not run.
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "infra/try.hpp"
#include "json/record.hpp"

namespace commands {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_message(std::string_view command, std::string_view key,
                                 std::string_view reason);

class Args {
 public:
  Args(std::string_view command, const nlohmann::json& object)
      : command_(command), object_(object) {}

  std::string_view command() const { return command_; }
  const nlohmann::json& json() const { return object_; }

  // The value under `key`, which must be present.
  template <class T>
  std::expected<T, std::string> required(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (!value) return std::unexpected(missing_key(key));
    return convert<T>(key, *value);
  }

  // The value under `key`; none when the key is missing or null.
  template <class T>
  std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (!value || value->is_null()) return std::optional<T>{};
    auto v = TRY(convert<T>(key, *value));
    return std::optional<T>(std::move(v));
  }

  // The same for a record, which the page may also send as an array of its values in key order:
  // that is read as the object with those keys (fewer values leave the last keys absent).
  template <::json::Record T>
  std::expected<std::optional<T>, std::string> optional_record(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (!value || !value->is_array()) return optional<T>(key);
    nlohmann::json object = nlohmann::json::object();
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
          ((i < value->size() ? (void)(object[std::string(f.key)] = (*value)[i++]) : void()), ...);
        },
        T::json_fields());
    if (value->size() > i)
      return std::unexpected(invalid_args_message(command_, key, "trailing array values"));
    auto v = TRY(convert<T>(key, object));
    return std::optional<T>(std::move(v));
  }

 private:
  const nlohmann::json* find(std::string_view key) const;
  std::string missing_key(std::string_view key) const;

  // Types are checked by the record reader's codecs, over the value's text, so a mismatch reads
  // as it does in files.
  template <class T>
  std::expected<T, std::string> convert(std::string_view key, const nlohmann::json& value) const {
    const std::string text = text_of(value);
    try {
      json::Reader reader(text);
      T out{};
      json::read_next(reader, out);
      return out;
    } catch (const json::ReadError& e) {
      return std::unexpected(invalid_args_message(command_, key, e.message));
    }
  }
  static std::string text_of(const nlohmann::json& value);

  std::string_view command_;
  const nlohmann::json& object_;
};

}  // namespace commands
