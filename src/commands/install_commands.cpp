/*
 * Reads the arguments of each install command and hands them to the matching installer, together
 * with the shell's handle. The two vanilla commands also choose how libraries already on disk are
 * treated, and the Fabric and Quilt ones answer with a text from their installer. The handlers are
 * registered as asynchronous, so an install runs on a worker and its answer comes when it has
 * ended.
 */
#include "commands/install_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/game/install/forge.hpp"
#include "services/game/install/loader.hpp"
#include "services/game/install/vanilla.hpp"

namespace commands {
namespace {

namespace install = services::game::install;

// Answers with the installer's string, or with its error unchanged. The result is taken by value
// so that the string can be moved out of it.
Result text_or(std::expected<std::string, std::string> done) {
  return json::Document(TRY(std::move(done)));
}

// "repair": true when the file check reported damage; present libraries are then verified.
std::expected<install::PresentLibraries, std::string> present_libraries(const Args& args) {
  // An omitted "repair" counts as false: no value or false gives `kept`, and only an explicit true
  // gives `verified`.
  auto repair = TRY(args.optional<bool>("repair"));
  return repair.value_or(false) ? install::PresentLibraries::verified
                                : install::PresentLibraries::kept;
}

Result install_version(const Args& args, const Context& context) {
  auto id = TRY(args.required<std::string>("versionId"));
  auto url = TRY(args.required<std::string>("versionUrl"));
  auto present = TRY(present_libraries(args));
  return answer_of(install::install_version(context.app, id, url, present));
}

// Takes no URL, unlike install_version: the id alone names the version to install.
Result install_local_version(const Args& args, const Context& context) {
  auto id = TRY(args.required<std::string>("versionId"));
  auto present = TRY(present_libraries(args));
  return answer_of(install::install_local_version(context.app, id, present));
}

Result install_fabric(const Args& args, const Context& context) {
  auto game = TRY(args.required<std::string>("gameVersion"));
  auto loader = TRY(args.required<std::string>("loaderVersion"));
  return text_or(install::install_fabric(context.app, game, loader));
}

Result install_quilt(const Args& args, const Context& context) {
  auto game = TRY(args.required<std::string>("gameVersion"));
  auto loader = TRY(args.optional<std::string>("loaderVersion"));
  // Unlike Fabric, Quilt may be asked for without a loader version; nullopt then leaves the choice
  // to the installer. When set, the view points into `loader`, which outlives the call.
  std::optional<std::string_view> given;
  if (loader) given = *loader;
  return text_or(install::install_quilt(context.app, game, given));
}

Result install_forge(const Args& args, const Context& context) {
  auto id = TRY(args.required<std::string>("versionId"));
  auto url = TRY(args.required<std::string>("installerUrl"));
  return answer_of(install::install_forge(context.app, id, url));
}

Result install_neoforge(const Args& args, const Context& context) {
  auto id = TRY(args.required<std::string>("versionId"));
  return answer_of(install::install_neoforge(context.app, id));
}

}  // namespace

// Kind::async tasks go to the pool and not to the in-order lane, so nothing here makes one install
// wait for another.
void register_install_commands(CommandTable& table) {
  table.add("install_version", Kind::async, install_version);
  table.add("install_local_version", Kind::async, install_local_version);
  table.add("install_fabric", Kind::async, install_fabric);
  table.add("install_quilt", Kind::async, install_quilt);
  table.add("install_forge", Kind::async, install_forge);
  table.add("install_neoforge", Kind::async, install_neoforge);
}

}  // namespace commands
