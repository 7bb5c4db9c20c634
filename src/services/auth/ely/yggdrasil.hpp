/*
 * Describes the JSON records exchanged with Ely.by's authentication server and declares the three
 * calls that use them. Each record lists its members in json_fields, which pairs the key on the
 * wire with the C++ member, so a member can be renamed freely while its key must stay. Requests
 * are written from these lists and answers are read through them.
 */
#pragma once
// The Yggdrasil protocol of Ely.by's authentication server: sign-in with a password, token
// validation and invalidation.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "services/auth/service_failure.hpp"

namespace services::auth::ely {

// Returned as the entire error text of yggdrasil_authenticate, so a caller can recognise it by
// equality; changing the text breaks such a comparison.
inline constexpr std::string_view TWO_FACTOR_REQUIRED = "ELYBY_2FA_REQUIRED";

// Filled by position from username, password and client token. All three are strings, so
// reordering the members would still compile and send the values under the wrong keys.
struct YggdrasilAuthRequest {
  std::string username;
  std::string password;
  std::string client_token;
  // Keeps its default, as the sign-in gives only the first three members; it asks for the user
  // record that arrives in YggdrasilAuthResponse::user.
  bool request_user = true;

  static constexpr std::string_view json_name = "YggdrasilAuthRequest";
  static constexpr auto json_fields() {
    using R = YggdrasilAuthRequest;
    return std::tuple{json::field("username", &R::username), json::field("password", &R::password),
                      json::field("clientToken", &R::client_token),
                      json::field("requestUser", &R::request_user)};
  }
};

struct YggdrasilValidateRequest {
  std::string access_token;
  static constexpr std::string_view json_name = "YggdrasilValidateRequest";
  static constexpr auto json_fields() {
    return std::tuple{json::field("accessToken", &YggdrasilValidateRequest::access_token)};
  }
};

// Also filled by position: access token first, then client token.
struct YggdrasilInvalidateRequest {
  std::string access_token;
  std::string client_token;
  static constexpr std::string_view json_name = "YggdrasilInvalidateRequest";
  static constexpr auto json_fields() {
    using R = YggdrasilInvalidateRequest;
    return std::tuple{json::field("accessToken", &R::access_token),
                      json::field("clientToken", &R::client_token)};
  }
};

struct YggdrasilProfile {
  std::string id;
  std::string name;
  static constexpr std::string_view json_name = "YggdrasilProfile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &YggdrasilProfile::id),
                      json::field("name", &YggdrasilProfile::name)};
  }
};

struct YggdrasilUserProperty {
  std::string name;
  std::string value;
  static constexpr std::string_view json_name = "YggdrasilUserProperty";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &YggdrasilUserProperty::name),
                      json::field("value", &YggdrasilUserProperty::value)};
  }
};

struct YggdrasilUser {
  std::string id;
  std::string username;
  // Read through json::defaulted, unlike the id and the username.
  std::vector<YggdrasilUserProperty> properties;
  static constexpr std::string_view json_name = "YggdrasilUser";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &YggdrasilUser::id),
                      json::field("username", &YggdrasilUser::username),
                      json::defaulted("properties", &YggdrasilUser::properties)};
  }
};

// Read only from a successful answer; a body that does not fit makes the sign-in fail with a parse
// message.
struct YggdrasilAuthResponse {
  std::string access_token;
  std::string client_token;
  std::vector<YggdrasilProfile> available_profiles;
  YggdrasilProfile selected_profile;
  // Optional, so check it before use even after a successful sign-in.
  std::optional<YggdrasilUser> user;
  static constexpr std::string_view json_name = "YggdrasilAuthResponse";
  static constexpr auto json_fields() {
    using R = YggdrasilAuthResponse;
    return std::tuple{
        json::field("accessToken", &R::access_token), json::field("clientToken", &R::client_token),
        json::defaulted("availableProfiles", &R::available_profiles),
        json::field("selectedProfile", &R::selected_profile), json::field("user", &R::user)};
  }
};

// The body of a refused sign-in; both texts are needed to recognise the second-factor case.
struct YggdrasilError {
  std::string error;
  std::string error_message;
  static constexpr std::string_view json_name = "YggdrasilError";
  static constexpr auto json_fields() {
    return std::tuple{json::field("error", &YggdrasilError::error),
                      json::field("errorMessage", &YggdrasilError::error_message)};
  }
};

// The server's verdict on a token: a success status gives valid, 400 or 401 gives invalid.
// Anything else is reported as a ServiceFailure, so there is no third value for "unknown".
enum class TokenState { valid, invalid };

std::expected<YggdrasilAuthResponse, std::string> yggdrasil_authenticate(
    const std::string& username, const std::string& password, const std::string& client_token);
// A request without an answer, or an answer of the server's own trouble, is out of reach: the
// token could not be checked.
std::expected<TokenState, ServiceFailure> yggdrasil_validate(const std::string& access_token);
// Success carries no value; a missing response and a refused status both come back as text.
std::expected<void, std::string> yggdrasil_invalidate(const std::string& access_token,
                                                      const std::string& client_token);

}  // namespace services::auth::ely
