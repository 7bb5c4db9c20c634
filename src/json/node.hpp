#pragma once
// A parsed JSON document that keeps what the strict record reader needs and a generic
// document type loses: repeated keys, the lexical kind of numbers, and byte offsets.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace json {

enum class Kind : std::uint8_t { null, boolean, unsigned_int, signed_int, floating, string, array, object };

struct Node {
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string text;                                  // string value
  std::vector<Node> items;                           // array items
  std::vector<std::pair<std::string, Node>> members;  // object members, repeats kept
  std::vector<std::uint32_t> key_ends;                // per member: offset after its key
  std::uint32_t start = 0;  // bytes consumed before the value's first character
  std::uint32_t end = 0;    // bytes consumed after the value
  std::uint32_t close = 0;  // objects and arrays: bytes consumed before the closing bracket

  bool is_container() const { return kind == Kind::array || kind == Kind::object; }
  // First member with this key, or null.
  const Node* find(std::string_view key) const;
};

}  // namespace json
