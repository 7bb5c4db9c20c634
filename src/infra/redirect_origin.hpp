#pragma once
// Whether a redirect leaves the origin of the request it answers.
#include <string_view>

namespace infra::http {

// True when `location` (absolute, or relative to `from_url`) names the same scheme, host and
// port as `from_url` (the host compared without regard to ASCII case, a port left out taken as
// the scheme's). Either one that does not parse is another origin.
bool same_origin(std::string_view from_url, std::string_view location);

}  // namespace infra::http
