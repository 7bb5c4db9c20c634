#pragma once
// The JavaScript the shell puts into its pages: the start-up script that gives the page its
// window label, invoke key, event target and service addresses, and the statement that
// delivers one event.
#include <optional>
#include <string>
#include <string_view>

namespace shell::page_scripts {

// The page's origin; only pages from it get the bridge.
inline constexpr std::string_view APP_ORIGIN = "quarnel://localhost";

// True when `uri` is a page of the application itself.
bool is_app_page_uri(std::string_view uri);

// Runs before the page's own scripts, in the top frame of application pages only. It also gives
// the base addresses of the outside services the page reaches itself, read when the window
// opens, and the target that the answers of the page's calls are dispatched on.
std::string init_script(std::string_view label, std::string_view invoke_key, bool automation);

// True for names of letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

// The statement that dispatches `event` with its payload on the page's event target; none when
// the name is invalid or the payload is not JSON. The payload is re-serialised, so only JSON
// ever reaches the page's script.
std::optional<std::string> event_script(std::string_view event, std::string_view payload_json);

// The statement that hands the page the answer (the reply text) of its call `call_id`, as an
// "answer" event on the page's answer target. Answers go to the page as scripts, like events:
// WebKit's own reply to a script message would need a script value, and one made outside the
// script context WebKit keeps for those messages corrupts WebKit's string table.
std::string answer_script(std::string_view call_id, std::string_view reply_text);

// A fresh random invoke key (64 hex digits).
std::string new_invoke_key();

// Compares without leaking where the texts first differ.
bool keys_equal(std::string_view a, std::string_view b);

}  // namespace shell::page_scripts
