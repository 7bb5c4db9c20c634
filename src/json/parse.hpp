#pragma once
// Strict JSON text parser: exactly one value, no byte-order mark, UTF-8 checked.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "json/node.hpp"

namespace json {

struct ParseFailure {
  std::string message;   // without position
  std::uint32_t offset;  // bytes consumed when the failure was found
};

std::expected<Node, ParseFailure> parse_node(std::string_view text);

// " at line L column C" for a failure after `offset` consumed bytes of `text`.
std::string position_suffix(std::string_view text, std::uint32_t offset);

}  // namespace json
