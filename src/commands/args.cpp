#include "commands/args.hpp"

namespace commands {

std::string invalid_args_message(std::string_view command, std::string_view key,
                                 std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

const nlohmann::json* Args::find(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

std::string Args::missing_key(std::string_view key) const {
  return invalid_args_message(
      command_, key,
      "command " + std::string(command_) + " missing required key " + std::string(key));
}

json::Node Args::to_node(const nlohmann::json& value) {
  json::Node n;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      n.kind = json::Kind::null;
      break;
    case nlohmann::json::value_t::boolean:
      n.kind = json::Kind::boolean;
      n.boolean = value.get<bool>();
      break;
    case nlohmann::json::value_t::number_unsigned:
      n.kind = json::Kind::unsigned_int;
      n.unsigned_value = value.get<std::uint64_t>();
      break;
    case nlohmann::json::value_t::number_integer: {
      // A value built in code may be a signed non-negative number; the reader expects the
      // parser's kinds, where only negative integers are signed.
      const auto v = value.get<std::int64_t>();
      if (v >= 0) {
        n.kind = json::Kind::unsigned_int;
        n.unsigned_value = static_cast<std::uint64_t>(v);
      } else {
        n.kind = json::Kind::signed_int;
        n.signed_value = v;
      }
      break;
    }
    case nlohmann::json::value_t::number_float:
      n.kind = json::Kind::floating;
      n.float_value = value.get<double>();
      break;
    case nlohmann::json::value_t::string:
      n.kind = json::Kind::string;
      n.text = value.get<std::string>();
      break;
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::array:
      n.kind = json::Kind::array;
      if (value.is_array())
        for (const auto& item : value) n.items.push_back(to_node(item));
      break;
    case nlohmann::json::value_t::object:
      n.kind = json::Kind::object;
      for (const auto& [k, v] : value.items()) {
        n.members.emplace_back(k, to_node(v));
        n.key_ends.push_back(0);
      }
      break;
  }
  return n;
}

}  // namespace commands
