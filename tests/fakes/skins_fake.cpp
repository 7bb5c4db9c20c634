/*
 * Stands in for the player skin services by answering requests on one local server with the JSON
 * and PNG bytes a test supplies. The constructor points every service variable at that server, so
 * only the request path tells the services apart; the destructor removes the variables and does
 * not bring back earlier values. A test then registers answers with the serve functions, whose
 * player profile links back to textures on the same server.
 */
#include "fakes/skins_fake.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "infra/base64.hpp"
#include "infra/png.hpp"

namespace fakes {
namespace {

constexpr const char* SKINS_FAKE_VARIABLES[] = {"QUARNEL_MC_SESSION_URL", "QUARNEL_MC_SERVICES_URL",
                                                "QUARNEL_MOJANG_API_URL", "QUARNEL_ELY_SKINS_URL",
                                                "QUARNEL_OPTIFINE_URL",   "QUARNEL_SKIN_RENDER_URL",
                                                "QUARNEL_XBL_URL",        "QUARNEL_XSTS_URL"};

}  // namespace

std::string skin_png(int width, int height, Rgba face, Rgba hat, Rgba body) {
  infra::png::Rgba image{width, height,
                         std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 4)};
  auto put = [&](int x, int y, Rgba c) {
    // Pixels outside the image are skipped, so a picture too small for the hat just lacks it: at
    // width 32, x = 40 is dropped.
    if (x >= width || y >= height) return;
    unsigned char* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  };
  // The body goes first, since the face and hat overwrite their own squares of it.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) put(x, y, body);
  for (int y = 8; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      put(8 + x, y, face);
      put(40 + x, y, hat);
    }
  return infra::png::encode_rgba(image).value();
}

SkinsFake::SkinsFake() {
  for (const char* name : SKINS_FAKE_VARIABLES) setenv(name, server.base_url().c_str(), 1);
}

SkinsFake::~SkinsFake() {
  for (const char* name : SKINS_FAKE_VARIABLES) unsetenv(name);
}

std::string SkinsFake::textures_property(const std::string& payload_json) {
  return infra::base64::encode(payload_json);
}

void SkinsFake::serve_player(const std::string& uuid, const std::string& skin,
                             const std::optional<std::string>& cape, bool slim) {
  nlohmann::json textures = nlohmann::json::object();
  textures["SKIN"] = {{"url", server.url("/textures/" + uuid + "/skin.png")}};
  // The model metadata appears only when slim is set; otherwise the key is absent, not set to
  // another value.
  if (slim) textures["SKIN"]["metadata"] = {{"model", "slim"}};
  if (cape) {
    textures["CAPE"] = {{"url", server.url("/textures/" + uuid + "/cape.png")}};
    server.on_get("/textures/" + uuid + "/cape.png", {Reply::ok(*cape)});
  }
  server.on_get("/textures/" + uuid + "/skin.png", {Reply::ok(skin)});
  const nlohmann::json payload = {{"profileId", uuid}, {"textures", textures}};
  // The extra braces make properties an array holding one object, whose value is the whole payload
  // as Base64 text.
  const nlohmann::json profile = {
      {"id", uuid},
      {"name", "Player"},
      {"properties",
       {{{"name", "textures"}, {"value", textures_property(payload.dump())}, {"signature", "x"}}}}};
  server.on_get("/session/minecraft/profile/" + uuid, {Reply::ok(profile.dump())});
}

void SkinsFake::serve_minecraft_login(const std::string& token) {
  server.on("POST", "/user/authenticate",
            {Reply::ok(R"({"Token":"xbl-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})")});
  server.on("POST", "/xsts/authorize",
            {Reply::ok(R"({"Token":"xsts-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})")});
  server.on("POST", "/authentication/login_with_xbox",
            {Reply::ok(nlohmann::json({{"access_token", token}, {"expires_in", 86400}}).dump())});
}

}  // namespace fakes
