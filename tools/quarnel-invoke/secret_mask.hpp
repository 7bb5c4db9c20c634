#pragma once
// Tokens in what quarnel-invoke prints, answers and events alike: the value of every "…_token"
// field (as the accounts name them) is masked wherever it appears in the document, unless the
// user asked for the secrets whole.
#include "json/record.hpp"

namespace quarnel_invoke {

enum class Secrets { masked, shown };

void mask_secrets(json::Document& document, Secrets secrets);

}  // namespace quarnel_invoke
