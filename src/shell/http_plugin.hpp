#pragma once
// HTTP requests made for the page by the native client, limited to the HTTP scope.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "infra/http.hpp"
#include "shell/invoke_router.hpp"

namespace shell::http_plugin {

// args: {"request": {"url", "method", "headers": [[name, value]…], "body": Base64 or null,
// "timeoutMs": number or null}}. Answers {"status", "statusText", "url", "headers", "body"}
// with the body in Base64. Blocks until the response is complete. A transport failure reads
// "error sending request for url (URL): …"; a refusal of the scope or of the arguments, or of a
// body past the bound of the page's answers ("Ответ URL больше 16 МиБ"), does not.
CallResult fetch(const nlohmann::json& args, const std::vector<std::string>& scope,
                 const infra::http::Client& client);

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace shell::http_plugin
