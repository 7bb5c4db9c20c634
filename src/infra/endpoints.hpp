#pragma once
// Base URLs of the outside services. Each is a built-in default (the public service) that its
// environment variable replaces, scheme included, so tests can point it at a loopback fake. The
// variable is read every time the URL is needed.
#include <span>
#include <string>
#include <string_view>

namespace infra::endpoints {

struct Endpoint {
  std::string_view variable;
  std::string_view default_url;  // no trailing "/"
  std::string_view service;
};

inline constexpr Endpoint MOJANG_META{"QUARNEL_MOJANG_META_URL", "https://piston-meta.mojang.com",
                                      "version manifest"};
inline constexpr Endpoint PISTON_META{"QUARNEL_PISTON_META_URL", "https://piston-meta.mojang.com",
                                      "Java runtime index"};
inline constexpr Endpoint MOJANG_RESOURCES{"QUARNEL_MOJANG_RESOURCES_URL",
                                           "https://resources.download.minecraft.net",
                                           "asset objects"};
inline constexpr Endpoint FABRIC_META{"QUARNEL_FABRIC_META_URL", "https://meta.fabricmc.net",
                                      "Fabric metadata"};
inline constexpr Endpoint QUILT_META{"QUARNEL_QUILT_META_URL", "https://meta.quiltmc.org",
                                     "Quilt metadata"};
inline constexpr Endpoint FABRIC_MAVEN{"QUARNEL_FABRIC_MAVEN_URL", "https://maven.fabricmc.net",
                                       "Fabric Maven repository"};
inline constexpr Endpoint QUILT_MAVEN{"QUARNEL_QUILT_MAVEN_URL",
                                      "https://maven.quiltmc.org/repository/release",
                                      "Quilt Maven repository"};
inline constexpr Endpoint FORGE_FILES{"QUARNEL_FORGE_FILES_URL", "https://files.minecraftforge.net",
                                      "Forge promotions"};
inline constexpr Endpoint FORGE_MAVEN{"QUARNEL_FORGE_MAVEN_URL", "https://maven.minecraftforge.net",
                                      "official Forge Maven repository"};
inline constexpr Endpoint FORGE_MIRROR{"QUARNEL_FORGE_MIRROR_URL", "https://maven.creeperhost.net",
                                       "Forge mirror"};
inline constexpr Endpoint NEOFORGE_MAVEN{"QUARNEL_NEOFORGE_MAVEN_URL", "https://maven.neoforged.net",
                                         "NeoForge Maven repository"};
inline constexpr Endpoint MAVEN_MIRROR{"QUARNEL_MAVEN_MIRROR_URL", "https://repo1.maven.org/maven2",
                                       "public Maven mirror"};
inline constexpr Endpoint MS_LOGIN{"QUARNEL_MS_LOGIN_URL", "https://login.live.com",
                                   "Microsoft account sign-in"};
inline constexpr Endpoint XBL{"QUARNEL_XBL_URL", "https://user.auth.xboxlive.com",
                              "Xbox Live user authentication"};
inline constexpr Endpoint XSTS{"QUARNEL_XSTS_URL", "https://xsts.auth.xboxlive.com",
                               "XSTS authorization"};
inline constexpr Endpoint MC_SERVICES{"QUARNEL_MC_SERVICES_URL", "https://api.minecraftservices.com",
                                      "Minecraft services API"};
inline constexpr Endpoint MC_SESSION{"QUARNEL_MC_SESSION_URL", "https://sessionserver.mojang.com",
                                     "Mojang session server"};
inline constexpr Endpoint MOJANG_API{"QUARNEL_MOJANG_API_URL", "https://api.mojang.com",
                                     "Mojang name lookups"};
inline constexpr Endpoint ELY_ACCOUNT{"QUARNEL_ELY_ACCOUNT_URL", "https://account.ely.by",
                                      "Ely.by accounts (OAuth)"};
inline constexpr Endpoint ELY_AUTH{"QUARNEL_ELY_AUTH_URL", "https://authserver.ely.by",
                                   "Ely.by authentication server"};
inline constexpr Endpoint ELY_SKINS{"QUARNEL_ELY_SKINS_URL", "https://skinsystem.ely.by",
                                    "Ely.by skin system"};
inline constexpr Endpoint MODRINTH_API{"QUARNEL_MODRINTH_API_URL", "https://api.modrinth.com",
                                       "Modrinth API"};
inline constexpr Endpoint AUTHLIB_META{"QUARNEL_AUTHLIB_META_URL",
                                       "https://authlib-injector.yushi.moe",
                                       "authlib-injector release metadata"};
inline constexpr Endpoint AUTHLIB_MIRROR{"QUARNEL_AUTHLIB_MIRROR_URL",
                                         "https://bmclapi2.bangbang93.com",
                                         "authlib-injector metadata mirror"};
inline constexpr Endpoint GITHUB_API{"QUARNEL_GITHUB_API_URL", "https://api.github.com",
                                     "GitHub releases API"};
// The cape service is a plain-HTTP origin.
inline constexpr Endpoint OPTIFINE{"QUARNEL_OPTIFINE_URL", "http://s.optifine.net",
                                   "OptiFine capes"};
inline constexpr Endpoint SKIN_RENDER{"QUARNEL_SKIN_RENDER_URL", "https://visage.surgeplay.com",
                                      "skin renders"};
inline constexpr Endpoint MOJANG_LIBRARIES{"QUARNEL_MOJANG_LIBRARIES_URL",
                                           "https://libraries.minecraft.net",
                                           "game libraries named by coordinates"};
// The two content sites' web pages, which the page links to.
inline constexpr Endpoint MODRINTH_SITE{"QUARNEL_MODRINTH_SITE_URL", "https://modrinth.com",
                                        "Modrinth web site"};
inline constexpr Endpoint CURSEFORGE_SITE{"QUARNEL_CURSEFORGE_SITE_URL",
                                          "https://www.curseforge.com", "CurseForge web site"};
// The news feed (banners, notifications) the page reads, and the CDN mirror of the same files.
inline constexpr Endpoint NEWS_FEED{
    "QUARNEL_NEWS_FEED_URL", "https://raw.githubusercontent.com/quarnel/news/main", "news feed"};
inline constexpr Endpoint NEWS_MIRROR{
    "QUARNEL_NEWS_MIRROR_URL", "https://cdn.jsdelivr.net/gh/quarnel/news@main", "news feed mirror"};
// The updater's release manifest, a whole address rather than a base.
inline constexpr Endpoint UPDATER{
    "QUARNEL_UPDATER_URL",
    "https://github.com/quarnel/quarnel/releases/latest/download/latest.json",
    "release endpoint of the updater"};

// Every endpoint above, in this order.
std::span<const Endpoint> all();

// The variable's value, trimmed of blanks and trailing "/", when that leaves a value; else the
// default.
std::string url(const Endpoint& endpoint);

// The Forge and NeoForge repository addresses, on the hosts of the endpoints above. The
// installer URLs the catalogue builds start with forge_mirror_maven(), and the installer's second
// attempt swaps exactly that prefix for forge_official_maven(), so both sides must use these.
std::string forge_mirror_base();     // the mirror's base, passed to the installer as its mirror
std::string forge_mirror_maven();    // forge_mirror_base() + "/net/minecraftforge/forge"
std::string forge_official_maven();  // official Forge Maven + "/net/minecraftforge/forge"
std::string neoforge_maven();        // NeoForge Maven + "/releases/net/neoforged/neoforge"

}  // namespace infra::endpoints
