#include "services/game/version_types/arguments.hpp"

namespace json {

using services::game::version_types::ArgumentValue;
using services::game::version_types::ArgumentWithRules;

void Codec<ArgumentValue>::read(const Node& n, ArgumentValue& out) {
  if (n.kind == Kind::string) {
    out.form = n.text;
    return;
  }
  if (n.kind == Kind::object) {
    try {
      ArgumentWithRules guarded;
      read_node(n, guarded);
      out.form = std::move(guarded);
      return;
    } catch (const ReadError&) {
      // The reason the object form failed is replaced by the message below.
    }
  }
  throw ReadError{"data did not match any variant of untagged enum ArgumentValue", n.end};
}

Document Codec<ArgumentValue>::write(const ArgumentValue& v) {
  if (const auto* text = v.as_plain()) return Codec<std::string>::write(*text);
  return Codec<ArgumentWithRules>::write(*v.as_with_rules());
}

}  // namespace json
