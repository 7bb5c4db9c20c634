#include "infra/body_bounds.hpp"

#include "infra/text.hpp"

namespace infra::body_bounds {

std::uint64_t max_bytes(Whole kind) {
  switch (kind) {
    case Whole::document:
      return MAX_TEXT_BYTES;
    case Whole::picture:
      return MAX_ICON_BYTES;
    case Whole::sign_in:
      return MAX_SIGN_IN_BYTES;
    case Whole::account_profile:
      return MAX_ACCOUNT_PROFILE_BYTES;
    case Whole::player_profile:
      return MAX_PLAYER_PROFILE_BYTES;
    case Whole::page_answer:
      return MAX_PAGE_ANSWER_BYTES;
    case Whole::release_manifest:
      return MAX_RELEASE_MANIFEST_BYTES;
    case Whole::agent_jar:
      return MAX_AGENT_JAR_BYTES;
  }
  return MAX_SIGN_IN_BYTES;
}

std::string too_large_message(std::string_view what, std::uint64_t bound) {
  return std::string(what) + " больше " + infra::text::size_text(bound);
}

}  // namespace infra::body_bounds
