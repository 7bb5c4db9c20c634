/*
 * Describes the JSON on the way from a player to texture addresses. A name lookup gives an id, and
 * a session profile gives a list of properties. The value of the "textures" property is itself an
 * encoded JSON document, so reaching an address takes two parses with a Base64 decode between
 * them. Each record pairs its members with their JSON keys in json_fields.
 */
#pragma once
// What the Mojang session server and the name lookups answer, as read by the texture fetches.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::skins {

// Properties come as a list of name and value pairs, not as an object, so an entry has to be found
// by comparing its name.
struct McSessionProperty {
  std::string name;
  std::string value;  // for "textures": Base64 of an McTexturesPayload document
  static constexpr std::string_view json_name = "McSessionProperty";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &McSessionProperty::name),
                      json::field("value", &McSessionProperty::value)};
  }
};

struct McSessionProfile {
  std::vector<McSessionProperty> properties;
  static constexpr std::string_view json_name = "McSessionProfile";
  static constexpr auto json_fields() {
    return std::tuple{json::defaulted("properties", &McSessionProfile::properties)};
  }
};

struct McTextureMeta {
  std::optional<std::string> model;  // "slim" for the slim arm model
  static constexpr std::string_view json_name = "McTextureMeta";
  static constexpr auto json_fields() {
    return std::tuple{json::field("model", &McTextureMeta::model)};
  }
};

struct McTextureUrl {
  std::string url;
  // Both this and the model inside it are optional, so code looking for "slim" has two levels to
  // test before it compares.
  std::optional<McTextureMeta> metadata;
  static constexpr std::string_view json_name = "McTextureUrl";
  static constexpr auto json_fields() {
    return std::tuple{json::field("url", &McTextureUrl::url),
                      json::field("metadata", &McTextureUrl::metadata)};
  }
};

struct McTexturesMap {
  std::optional<McTextureUrl> skin;
  std::optional<McTextureUrl> cape;
  static constexpr std::string_view json_name = "McTexturesMap";
  static constexpr auto json_fields() {
    // JSON keys are case-sensitive: these are upper case although the members are not. Either may
    // be absent, as for a player without a cape.
    return std::tuple{json::field("SKIN", &McTexturesMap::skin),
                      json::field("CAPE", &McTexturesMap::cape)};
  }
};

struct McTexturesPayload {
  // An absent map differs from a map with neither texture, and both have to be handled before a
  // url is read.
  std::optional<McTexturesMap> textures;
  static constexpr std::string_view json_name = "McTexturesPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("textures", &McTexturesPayload::textures)};
  }
};

struct McUsernameLookup {
  std::string id;
  static constexpr std::string_view json_name = "McUsernameLookup";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &McUsernameLookup::id)};
  }
};

}  // namespace services::skins
