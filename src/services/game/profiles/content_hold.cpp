/*
 * Without a profile id no hold is taken and success carries an empty optional; otherwise the hold,
 * or the failure to get it, passes to the caller.
 */
#include "services/game/profiles/content_hold.hpp"

#include "infra/try.hpp"
#include "services/game/job_waits.hpp"

namespace services::game::profiles {

std::expected<std::optional<settings::InstanceHold>, std::string> hold_for_content(
    app::EventSink& events, const std::optional<std::string>& profile_id) {
  if (!profile_id) return std::nullopt;
  return TRY(
      settings::hold_instance(*profile_id, job_waits::hold_wait(events, "content", *profile_id)));
}

}  // namespace services::game::profiles
