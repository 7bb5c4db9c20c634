#pragma once
// Values of the build, not of the logic: the Discord application that owns the presence
// pictures and the two link buttons. DISCORD_APPLICATION_ID in the environment replaces the id.
#include <string_view>

namespace services::rpc::discord {

inline constexpr std::string_view DEFAULT_APPLICATION_ID = "1239480716523704320";
inline constexpr std::string_view TELEGRAM_URL = "https://t.me/quarnel";
inline constexpr std::string_view SITE_URL = "https://quarnel.app";

}  // namespace services::rpc::discord
