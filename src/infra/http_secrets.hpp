#pragma once
// The credentials a sign-in's requests and answers carry, kept as live secrets of the program
// so that no diagnostic line shows them (platform/diagnostics.hpp). A client made with
// `ClientSettings::carries_credentials` has each request and each successful answer looked at
// here before anything could quote them.
#include <string_view>

#include "infra/http.hpp"

namespace infra::http {

// True for a field that holds a credential: a name that speaks of a token, a secret, a
// password, a verifier or a ticket, or the name "code" (an authorization code); never a name
// that ends in "type" ("token_type", "TokenType").
bool is_credential_name(std::string_view name);

// The credential of the Authorization header, and every text under a credential name in a form
// or JSON body.
void keep_request_secrets(const Request& request);

// Every text under a credential name in a JSON answer.
void keep_answer_secrets(std::string_view body);

}  // namespace infra::http
