#pragma once
// A new Minecraft login for the active account when the services refuse its token.
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace services::skins {

struct MinecraftLogin {
  std::string name;
  std::string uuid;
  std::string access_token;
};

// None when the account has no Microsoft login to renew from; the login is stored in the
// active account by the renewal itself.
using RenewSession = std::function<std::expected<std::optional<MinecraftLogin>, std::string>()>;

// The Microsoft session renewal of a launch (refresh, Xbox Live, XSTS, Minecraft); stores the
// new name, uuid and Minecraft token in the active account.
std::expected<std::optional<MinecraftLogin>, std::string> renew_minecraft_session();

}  // namespace services::skins
