#include "services/game/version_types/arguments.hpp"

namespace json {

using services::game::version_types::ArgumentValue;
using services::game::version_types::ArgumentWithRules;

void Codec<ArgumentValue>::read(Reader& r, ArgumentValue& out) {
  const Next next = r.peek();
  if (next == Next::string) {
    out.form = r.string();
    return;
  }
  if (next == Next::object) {
    const Reader::Mark start = r.mark();
    try {
      ArgumentWithRules guarded;
      read_next(r, guarded);
      out.form = std::move(guarded);
      return;
    } catch (const ReadError&) {
      // The reason the object form failed is replaced by the message below, given after the
      // whole value, which is read again from its start.
      r.reset(start);
    }
  }
  r.skip();
  throw ReadError{"data did not match any variant of untagged enum ArgumentValue", r.offset()};
}

Document Codec<ArgumentValue>::write(const ArgumentValue& v) {
  if (const auto* text = v.as_plain()) return Codec<std::string>::write(*text);
  return Codec<ArgumentWithRules>::write(*v.as_with_rules());
}

}  // namespace json
