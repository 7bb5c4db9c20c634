#include "commands/install_commands.hpp"

#include "services/game/install/forge.hpp"
#include "services/game/install/loader.hpp"
#include "services/game/install/vanilla.hpp"

namespace commands {
namespace {

namespace install = services::game::install;

Result nothing_or(const std::expected<void, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return nullptr;
}

Result text_or(std::expected<std::string, std::string> done) {
  if (!done) return std::unexpected(std::move(done.error()));
  return json::Document(std::move(*done));
}

Result install_version(const Args& args, const Context& context) {
  auto id = args.required<std::string>("versionId");
  if (!id) return std::unexpected(id.error());
  auto url = args.required<std::string>("versionUrl");
  if (!url) return std::unexpected(url.error());
  return nothing_or(install::install_version(context.app, *id, *url));
}

Result install_local_version(const Args& args, const Context& context) {
  auto id = args.required<std::string>("versionId");
  if (!id) return std::unexpected(id.error());
  return nothing_or(install::install_local_version(context.app, *id));
}

Result install_fabric(const Args& args, const Context& context) {
  auto game = args.required<std::string>("gameVersion");
  if (!game) return std::unexpected(game.error());
  auto loader = args.required<std::string>("loaderVersion");
  if (!loader) return std::unexpected(loader.error());
  return text_or(install::install_fabric(context.app, *game, *loader));
}

Result install_quilt(const Args& args, const Context& context) {
  auto game = args.required<std::string>("gameVersion");
  if (!game) return std::unexpected(game.error());
  auto loader = args.optional<std::string>("loaderVersion");
  if (!loader) return std::unexpected(loader.error());
  std::optional<std::string_view> given;
  if (*loader) given = **loader;
  return text_or(install::install_quilt(context.app, *game, given));
}

Result install_forge(const Args& args, const Context& context) {
  auto id = args.required<std::string>("versionId");
  if (!id) return std::unexpected(id.error());
  auto url = args.required<std::string>("installerUrl");
  if (!url) return std::unexpected(url.error());
  return nothing_or(install::install_forge(context.app, *id, *url));
}

Result install_neoforge(const Args& args, const Context& context) {
  auto id = args.required<std::string>("versionId");
  if (!id) return std::unexpected(id.error());
  return nothing_or(install::install_neoforge(context.app, *id));
}

}  // namespace

void register_install_commands(CommandTable& table) {
  table.add("install_version", Kind::async, install_version);
  table.add("install_local_version", Kind::async, install_local_version);
  table.add("install_fabric", Kind::async, install_fabric);
  table.add("install_quilt", Kind::async, install_quilt);
  table.add("install_forge", Kind::async, install_forge);
  table.add("install_neoforge", Kind::async, install_neoforge);
}

}  // namespace commands
