#pragma once
// The runtime manager's HTTP client: built anew for every install or verification.
#include "infra/http.hpp"

namespace java_runtime {

inline constexpr std::string_view USER_AGENT = "Quarnel/1.0";

// Time-outs of 300 s in total and 30 s to connect, user agent "Quarnel/1.0"; a default client
// when that cannot be built.
infra::http::Client http_client();

}  // namespace java_runtime
