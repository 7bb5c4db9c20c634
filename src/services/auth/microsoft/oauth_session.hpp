#pragma once
// The one pending Microsoft sign-in of the process and the language of its result pages.
#include <optional>
#include <string>
#include <string_view>

namespace services::auth::microsoft {

enum class RedirectLanguage { Russian, English, German, Spanish };

// Trimmed and lower-cased, exactly "en", "de" or "es"; anything else is Russian.
RedirectLanguage language_from_code(std::string_view code);
std::string_view language_code(RedirectLanguage language);
// The argument when given (even empty), else the settings' interface language.
RedirectLanguage resolve_language(const std::optional<std::string>& language);

struct OAuthSession {
  std::string state;
  std::string verifier;
  RedirectLanguage language = RedirectLanguage::Russian;
};

void store_session(OAuthSession session);
void clear_session();
// The pending session's language, Russian when none is pending.
RedirectLanguage session_language();
// Takes the pending session out when its state equals `state`; any other state leaves it
// pending, so a request from another page cannot end the sign-in.
std::optional<OAuthSession> validate_callback_state(std::string_view state);

}  // namespace services::auth::microsoft
