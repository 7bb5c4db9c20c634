/*
 * Merges the wanted key paths into one tree, then walks the text and that tree together, building
 * values only for members the tree names. Read errors travel as ReadError exceptions and become a
 * message with its position at the outer function.
 */
#include "json/kept_members.hpp"

#include <functional>
#include <map>

#include "infra/try.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace json {
namespace {

// The keys kept below one member; no keys where a path ends.
struct Kept {
  std::map<std::string, Kept, std::less<>> members;
};

nlohmann::json read_kept(Reader& r, const Kept& kept) {
  switch (r.peek()) {
    case Next::array:
      // The array is still read through, so the reader stands after it; paths never lead into
      // array items.
      r.skip();
      return nlohmann::json::array();
    case Next::object: {
      nlohmann::json object = nlohmann::json::object();
      for (auto key = r.first_key(); key; key = r.next_key()) {
        const auto member = kept.members.find(*key);
        if (member == kept.members.end())
          r.skip();
        else
          object[*key] = read_kept(r, member->second);
      }
      return object;
    }
    default: {
      nlohmann::json scalar;
      Codec<nlohmann::json>::read(r, scalar);
      return scalar;
    }
  }
}

}  // namespace

std::expected<nlohmann::json, std::string> parse_kept_members(std::string_view text,
                                                              std::span<const KeyPath> paths) {
  TRY(check_size(text));
  Kept top;
  for (const KeyPath& path : paths) {
    Kept* node = &top;
    // Paths with a common start share nodes. A path that is the start of another adds nothing:
    // with {a} and {a, b}, only b is kept inside a.
    for (std::string_view key : path) node = &node->members[std::string(key)];
  }
  try {
    Reader r(text);
    nlohmann::json document = read_kept(r, top);
    r.finish();
    return document;
  } catch (const ReadError& e) {
    return std::unexpected(message_at(text, e));
  }
}

}  // namespace json
