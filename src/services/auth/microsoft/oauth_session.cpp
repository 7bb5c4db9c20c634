/*
 * Keeps the pending Microsoft sign-in in a single slot guarded by a mutex. store_session
 * overwrites what is there, validate_callback_state empties the slot on a matching state, and
 * clear_session empties it without a check. The language functions turn codes into page languages
 * and back, falling back to Russian both ways.
 */
#include "services/auth/microsoft/oauth_session.hpp"

#include <iostream>
#include <mutex>
#include <utility>

#include "infra/text.hpp"
#include "services/game/settings/store.hpp"

namespace services::auth::microsoft {
namespace {

std::mutex slot_mutex;
std::optional<OAuthSession> MS_OAUTH_SESSION;

}  // namespace

RedirectLanguage language_from_code(std::string_view code) {
  const std::string lower = infra::text::ascii_lower(infra::text::trim(code));
  if (lower == "en") return RedirectLanguage::English;
  if (lower == "de") return RedirectLanguage::German;
  if (lower == "es") return RedirectLanguage::Spanish;
  return RedirectLanguage::Russian;
}

std::string_view language_code(RedirectLanguage language) {
  switch (language) {
    case RedirectLanguage::English:
      return "en";
    case RedirectLanguage::German:
      return "de";
    case RedirectLanguage::Spanish:
      return "es";
    case RedirectLanguage::Russian:
      break;
  }
  return "ru";
}

RedirectLanguage resolve_language(const std::optional<std::string>& language) {
  if (language) return language_from_code(*language);
  return language_from_code(services::game::settings::load_settings_from_disk().interface_language);
}

void store_session(OAuthSession session) {
  std::lock_guard lock(slot_mutex);
  MS_OAUTH_SESSION = std::move(session);
}

void clear_session() {
  std::lock_guard lock(slot_mutex);
  MS_OAUTH_SESSION.reset();
}

RedirectLanguage session_language() {
  std::lock_guard lock(slot_mutex);
  return MS_OAUTH_SESSION ? MS_OAUTH_SESSION->language : RedirectLanguage::Russian;
}

// The comparison and the removal share one lock, so of two requests with the same state only the
// first gets the session and its verifier. The inner scope releases the lock before the log line
// is written.
std::optional<OAuthSession> validate_callback_state(std::string_view state) {
  {
    std::lock_guard lock(slot_mutex);
    if (!MS_OAUTH_SESSION) return std::nullopt;
    if (MS_OAUTH_SESSION->state == state) return std::exchange(MS_OAUTH_SESSION, std::nullopt);
  }
  std::cerr << "[MsAuth] OAuth state mismatch — possible CSRF attempt\n";
  return std::nullopt;
}

}  // namespace services::auth::microsoft
