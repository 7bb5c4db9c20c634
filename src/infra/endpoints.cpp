/*
 * Resolves a service's base address from the environment variable its Endpoint names, falling back
 * to the built-in default, and derives the Forge and NeoForge Maven folders from those bases, so
 * an override also moves the folders built on it.
 */
#include "infra/endpoints.hpp"

#include <array>

#include "env/overlay.hpp"
#include "infra/text.hpp"

namespace infra::endpoints {
namespace {

// An endpoint left out of this list still works with url(), but all() does not report it.
constexpr std::array ALL{
    MOJANG_META,
    PISTON_META,
    MOJANG_RESOURCES,
    FABRIC_META,
    QUILT_META,
    FABRIC_MAVEN,
    QUILT_MAVEN,
    FORGE_FILES,
    FORGE_MAVEN,
    FORGE_MIRROR,
    NEOFORGE_MAVEN,
    MAVEN_MIRROR,
    MS_LOGIN,
    XBL,
    XSTS,
    MC_SERVICES,
    MC_SESSION,
    MOJANG_API,
    ELY_ACCOUNT,
    ELY_AUTH,
    ELY_SKINS,
    MODRINTH_API,
    AUTHLIB_META,
    AUTHLIB_MIRROR,
    GITHUB_API,
    OPTIFINE,
    SKIN_RENDER,
    MOJANG_LIBRARIES,
    MODRINTH_SITE,
    CURSEFORGE_SITE,
    NEWS_FEED,
    NEWS_MIRROR,
    UPDATER,
};

}  // namespace

std::span<const Endpoint> all() { return ALL; }

std::string url(const Endpoint& endpoint) {
  if (auto value = env::get(endpoint.variable)) {
    std::string_view v = text::trim(*value);
    while (!v.empty() && v.back() == '/') v.remove_suffix(1);
    // A value with nothing left after trimming counts as unset. "host/path//" becomes "host/path",
    // so a suffix that begins with a slash joins with just one.
    if (!v.empty()) return std::string(v);
  }
  return std::string(endpoint.default_url);
}

std::string forge_mirror_base() { return url(FORGE_MIRROR); }
std::string forge_mirror_maven() { return forge_mirror_base() + "/net/minecraftforge/forge"; }
std::string forge_official_maven() { return url(FORGE_MAVEN) + "/net/minecraftforge/forge"; }
std::string neoforge_maven() { return url(NEOFORGE_MAVEN) + "/releases/net/neoforged/neoforge"; }

}  // namespace infra::endpoints
