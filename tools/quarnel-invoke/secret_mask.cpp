/*
 * Masks tokens in two passes over the document: the first gathers their values, the second
 * replaces them in every string value. Gathering has to finish first, because a token may also
 * occur in a string that comes before its own field.
 */
#include "secret_mask.hpp"

#include <string>
#include <vector>

#include "services/game/arguments/dump.hpp"

namespace quarnel_invoke {
namespace {

void collect_tokens(const json::Document& node, std::vector<std::string>& tokens) {
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      // A "_token" field that is not a string adds nothing itself, but its contents are still
      // searched.
      if (key.ends_with("_token") && value.is_string()) tokens.push_back(value.get<std::string>());
      collect_tokens(value, tokens);
    }
  } else if (node.is_array()) {
    for (const auto& value : node) collect_tokens(value, tokens);
  }
}

void mask_tokens(json::Document& node, const std::vector<std::string>& tokens) {
  if (node.is_string()) {
    std::string text = node.get<std::string>();
    for (const auto& token : tokens)
      text = services::game::arguments::mask_access_token(std::move(text), token);
    node = std::move(text);
  } else if (node.is_structured()) {
    // Visits values alone, so object keys stay as they are.
    for (auto& value : node) mask_tokens(value, tokens);
  }
}

}  // namespace

void mask_secrets(json::Document& document, Secrets secrets) {
  if (secrets == Secrets::shown) return;
  std::vector<std::string> tokens;
  collect_tokens(document, tokens);
  mask_tokens(document, tokens);
}

}  // namespace quarnel_invoke
