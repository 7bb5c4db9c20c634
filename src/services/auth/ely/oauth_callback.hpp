#pragma once
// The end of an Ely.by browser sign-in: the pending state, the code exchange and storing the
// account, announced with "ely-login-complete".
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::auth::ely {

// The one pending sign-in state of the process. Storing replaces it; taking leaves it empty.
void store_oauth_state(std::string state);
std::optional<std::string> take_oauth_state();
// True when a state is pending and equals `state`; the slot is left as it is.
bool oauth_state_matches(std::string_view state);
// Takes the pending state out only when it equals `state`; true when it did.
bool take_oauth_state_matching(std::string_view state);

// Checks the state (used up whatever follows), then completes the sign-in.
std::expected<void, std::string> handle_oauth_callback_internal(app::EventSink& events,
                                                                const std::string& code,
                                                                const std::string& state);
// Trades the code for tokens, reads the account and stores it as the active one; the state has
// been checked and taken.
std::expected<void, std::string> complete_oauth_sign_in(app::EventSink& events,
                                                        const std::string& code);

}  // namespace services::auth::ely
