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

// None when the account has no Microsoft login to renew from; the renewal itself stores the
// login in the account it renewed, while that account is still the active one.
using RenewSession = std::function<std::expected<std::optional<MinecraftLogin>, std::string>()>;

// The Microsoft session renewal of a launch (refresh, Xbox Live, XSTS, Minecraft); stores the
// new name, uuid and Minecraft token in the account it renewed unless another became active.
std::expected<std::optional<MinecraftLogin>, std::string> renew_minecraft_session();

}  // namespace services::skins
