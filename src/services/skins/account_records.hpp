/*
 * Describes skins and capes in two forms, each record listing its JSON keys beside the members
 * they fill. The McAuth records take the profile as the services send it, and the Info records are
 * what account_skins.cpp builds from them, with the alias filled in and the variant and state
 * reduced to fixed words.
 */
#pragma once
// The Minecraft services profile's skins and capes as read, and as the page is given them.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::skins {

// The alias, state and variant may be blank here: map_mc_skin_info puts "Skin" for a blank alias
// and takes a variant other than "slim" as classic.
struct McAuthSkin {
  std::string id;
  std::string url;
  std::string alias;
  std::string state;
  std::string variant;
  static constexpr std::string_view json_name = "McAuthSkin";
  // Pairs each JSON key with a member, so a new member needs an entry here to take part in the
  // JSON.
  static constexpr auto json_fields() {
    using S = McAuthSkin;
    return std::tuple{json::field("id", &S::id), json::field("url", &S::url),
                      json::defaulted("alias", &S::alias), json::defaulted("state", &S::state),
                      json::defaulted("variant", &S::variant)};
  }
};

// Like a skin but without a variant, as capes have no arm model.
struct McAuthCape {
  std::string id;
  std::string url;
  std::string alias;
  std::string state;
  static constexpr std::string_view json_name = "McAuthCape";
  static constexpr auto json_fields() {
    using C = McAuthCape;
    return std::tuple{json::field("id", &C::id), json::field("url", &C::url),
                      json::defaulted("alias", &C::alias), json::defaulted("state", &C::state)};
  }
};

// Both lists come from one answer, so reading either costs the same request.
struct McAuthProfile {
  std::vector<McAuthSkin> skins;
  std::vector<McAuthCape> capes;
  static constexpr std::string_view json_name = "McAuthProfile";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("skins", &McAuthProfile::skins),
                      json::defaulted("capes", &McAuthProfile::capes)};
  }
};

// Filled by designated initializers, which C++ requires in declaration order: moving a member here
// means moving it in map_mc_skin_info too.
struct McSkinInfo {
  std::string id;
  std::string alias;
  std::string url;
  std::string variant;  // "SLIM" or "CLASSIC"
  std::string state;    // "ACTIVE" or "INACTIVE"
  static constexpr std::string_view json_name = "McSkinInfo";
  static constexpr auto json_fields() {
    using S = McSkinInfo;
    return std::tuple{json::field("id", &S::id), json::field("alias", &S::alias),
                      json::field("url", &S::url), json::field("variant", &S::variant),
                      json::field("state", &S::state)};
  }
};

// The same ordering rule binds this record to map_mc_cape_info.
struct McCapeInfo {
  std::string id;
  std::string alias;
  std::string url;
  std::string state;
  static constexpr std::string_view json_name = "McCapeInfo";
  static constexpr auto json_fields() {
    using C = McCapeInfo;
    return std::tuple{json::field("id", &C::id), json::field("alias", &C::alias),
                      json::field("url", &C::url), json::field("state", &C::state)};
  }
};

}  // namespace services::skins
