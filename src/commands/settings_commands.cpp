/*
 * Answers the page's commands on launcher settings, Java settings and the launcher cache. Some
 * services return a plain value, which goes straight to JSON, and others return a value or an
 * error, which is unwrapped by TRY or answer_of first. The two commands that replace the launcher
 * settings as a whole also take the application and desktop from the context and are registered to
 * run in order.
 */
#include "commands/settings_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "models/java.hpp"
#include "models/settings.hpp"
#include "services/game/cache.hpp"
#include "services/game/settings.hpp"

namespace commands {
namespace {

namespace settings = services::game::settings;
namespace cache = services::game::cache;
using models::java::JavaSettings;
using models::settings::Settings;

Result get_settings(const Args&, const Context&) {
  // No TRY here: loading gives a settings value and has no error to pass on.
  return json::to_document(settings::load_settings_from_disk());
}

Result set_settings(const Args& args, const Context& context) {
  auto next = TRY(args.required<Settings>("settings"));
  // Null, or what a move of the game data left in the old folder.
  const auto left = TRY(settings::set_settings(context.app, context.desktop, next));
  // A failed save has already left through TRY, so null here means that the save worked and
  // nothing was left behind.
  if (!left) return nullptr;
  return json::to_document(*left);
}

Result get_effective_settings(const Args& args, const Context&) {
  // Optional, and passed on as it is, so the page can also ask without naming an instance.
  auto id = TRY(args.optional<std::string>("profileId"));
  return json::to_document(settings::effective_settings_for_profile(id));
}

Result reset_settings_to_default(const Args&, const Context& context) {
  // The service returns the settings it put in place, and they are sent back so that the page need
  // not ask again.
  auto defaults = TRY(settings::reset_settings_to_default(context.app, context.desktop));
  return json::to_document(defaults);
}

Result get_system_memory_gb(const Args&, const Context&) {
  auto gb = TRY(settings::get_system_memory_gb());
  // The number converts to the answer by itself, so no to_document call is needed.
  return gb;
}

Result get_java_settings(const Args&, const Context&) {
  return json::to_document(settings::load_java_settings());
}

Result set_java_settings(const Args& args, const Context&) {
  auto java = TRY(args.required<JavaSettings>("settings"));
  return answer_of(settings::set_java_settings(java));
}

Result get_profile_java_settings(const Args& args, const Context&) {
  // The instance's Java commands read its id under "id", while get_effective_settings reads it
  // under "profileId".
  auto id = TRY(args.required<std::string>("id"));
  return json::to_document(settings::get_profile_java_settings(id));
}

Result set_profile_java_settings(const Args& args, const Context&) {
  auto id = TRY(args.required<std::string>("id"));
  auto java = TRY(args.required<JavaSettings>("settings"));
  return answer_of(settings::set_profile_java_settings(id, java));
}

Result get_launcher_cache_size(const Args&, const Context&) {
  auto bytes = TRY(cache::get_launcher_cache_size());
  return bytes;
}

Result clear_launcher_cache(const Args&, const Context&) {
  return answer_of(cache::clear_launcher_cache());
}

}  // namespace

void register_settings_commands(CommandTable& table) {
  table.add("get_settings", Kind::sync, get_settings);
  // A changed game folder moves the game data, which takes long: off the window's thread, and
  // in the order of the saves, so that an earlier save never lands over a later one.
  table.add("set_settings", Kind::in_order, set_settings);
  table.add("get_effective_settings", Kind::sync, get_effective_settings);
  // Shares the in_order kind with set_settings because both replace the same settings: a reset
  // sent after a save must not be overtaken by it.
  table.add("reset_settings_to_default", Kind::in_order, reset_settings_to_default);
  table.add("get_system_memory_gb", Kind::sync, get_system_memory_gb);
  table.add("get_java_settings", Kind::sync, get_java_settings);
  table.add("set_java_settings", Kind::sync, set_java_settings);
  table.add("get_profile_java_settings", Kind::sync, get_profile_java_settings);
  table.add("set_profile_java_settings", Kind::sync, set_profile_java_settings);
  table.add("get_launcher_cache_size", Kind::sync, get_launcher_cache_size);
  table.add("clear_launcher_cache", Kind::sync, clear_launcher_cache);
}

}  // namespace commands
