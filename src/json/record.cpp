#include "json/record.hpp"

#include "json/parse.hpp"

namespace json {

std::string format_float(double d) {
  // Plain decimal digits, always with a decimal point: 8e3 reads back as `8000.0`.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (std::isfinite(d) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

static std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string describe(const Node& n) {
  switch (n.kind) {
    case Kind::null: return "null";
    case Kind::boolean: return n.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_int: return "integer `" + std::to_string(n.unsigned_value) + "`";
    case Kind::signed_int: return "integer `" + std::to_string(n.signed_value) + "`";
    case Kind::floating: return "floating point `" + format_float(n.float_value) + "`";
    case Kind::string: return "string " + quoted(n.text);
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  return "value";
}

// Scalars are reported after they were read, containers where they begin.
static std::uint32_t report_offset(const Node& n) { return n.is_container() ? n.start : n.end; }

void invalid_type(const Node& n, std::string_view expected) {
  throw ReadError{"invalid type: " + describe(n) + ", expected " + std::string(expected),
                  report_offset(n)};
}

void invalid_value(const Node& n, std::string found, std::string_view expected) {
  throw ReadError{"invalid value: " + found + ", expected " + std::string(expected), report_offset(n)};
}

nlohmann::json to_value(const Node& n) {
  switch (n.kind) {
    case Kind::null: return nullptr;
    case Kind::boolean: return n.boolean;
    case Kind::unsigned_int: return n.unsigned_value;
    case Kind::signed_int: return n.signed_value;
    case Kind::floating: return n.float_value;
    case Kind::string: return n.text;
    case Kind::array: {
      nlohmann::json a = nlohmann::json::array();
      for (const Node& item : n.items) a.push_back(to_value(item));
      return a;
    }
    case Kind::object: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [key, value] : n.members) o[key] = to_value(value);
      return o;
    }
  }
  return nullptr;
}

void Codec<nlohmann::json>::read(const Node& n, nlohmann::json& out) { out = to_value(n); }

std::expected<Node, std::string> parse_document(std::string_view text) {
  auto doc = parse_node(text);
  if (!doc) return std::unexpected(doc.error().message + position_suffix(text, doc.error().offset));
  return std::move(*doc);
}

std::string message_at(std::string_view text, const ReadError& e) {
  return e.message + position_suffix(text, e.offset);
}

std::string dump_pretty(const Document& d) {
  return d.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string dump_compact(const Document& d) {
  return d.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<nlohmann::json, std::string> parse_value(std::string_view text) {
  return to_value(TRY(parse_document(text)));
}

}  // namespace json
