/*
 * Builds the message for a body past its bound, with `size_text` wording the bound.
 */
#include "services/game/runtime/downloads/bounds.hpp"

#include "infra/text.hpp"

namespace services::game::runtime::downloads {

std::string too_large_message(std::string_view what, std::uint64_t bound) {
  return std::string(what) + " больше " + infra::text::size_text(bound);
}

}  // namespace services::game::runtime::downloads
