#include "commands/settings_commands.hpp"

#include "commands/desktop_sync.hpp"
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

Result nothing_or(const std::expected<void, std::string>& r) {
  if (!r) return std::unexpected(r.error());
  return nullptr;
}

Result get_settings(const Args&, const Context&) {
  return json::to_document(settings::load_settings_from_disk());
}

Result set_settings(const Args& args, const Context& context) {
  auto next = args.required<Settings>("settings");
  if (!next) return std::unexpected(next.error());
  return nothing_or(settings::set_settings(desktop_sync(context), *next));
}

Result get_effective_settings(const Args& args, const Context&) {
  auto id = args.optional<std::string>("profileId");
  if (!id) return std::unexpected(id.error());
  return json::to_document(settings::effective_settings_for_profile(*id));
}

Result reset_settings_to_default(const Args&, const Context& context) {
  auto defaults = settings::reset_settings_to_default(desktop_sync(context));
  if (!defaults) return std::unexpected(defaults.error());
  return json::to_document(*defaults);
}

Result get_system_memory_gb(const Args&, const Context&) {
  auto gb = settings::get_system_memory_gb();
  if (!gb) return std::unexpected(gb.error());
  return *gb;
}

Result get_java_settings(const Args&, const Context&) {
  return json::to_document(settings::load_java_settings());
}

Result set_java_settings(const Args& args, const Context&) {
  auto java = args.required<JavaSettings>("settings");
  if (!java) return std::unexpected(java.error());
  return nothing_or(settings::set_java_settings(*java));
}

Result get_profile_java_settings(const Args& args, const Context&) {
  auto id = args.required<std::string>("id");
  if (!id) return std::unexpected(id.error());
  return json::to_document(settings::get_profile_java_settings(*id));
}

Result set_profile_java_settings(const Args& args, const Context&) {
  auto id = args.required<std::string>("id");
  if (!id) return std::unexpected(id.error());
  auto java = args.required<JavaSettings>("settings");
  if (!java) return std::unexpected(java.error());
  return nothing_or(settings::set_profile_java_settings(*id, *java));
}

Result get_launcher_cache_size(const Args&, const Context&) {
  auto bytes = cache::get_launcher_cache_size();
  if (!bytes) return std::unexpected(bytes.error());
  return *bytes;
}

Result clear_launcher_cache(const Args&, const Context&) {
  return nothing_or(cache::clear_launcher_cache());
}

}  // namespace

void register_settings_commands(CommandTable& table) {
  table.add("get_settings", Kind::sync, get_settings);
  table.add("set_settings", Kind::sync, set_settings);
  table.add("get_effective_settings", Kind::sync, get_effective_settings);
  table.add("reset_settings_to_default", Kind::sync, reset_settings_to_default);
  table.add("get_system_memory_gb", Kind::sync, get_system_memory_gb);
  table.add("get_java_settings", Kind::sync, get_java_settings);
  table.add("set_java_settings", Kind::sync, set_java_settings);
  table.add("get_profile_java_settings", Kind::sync, get_profile_java_settings);
  table.add("set_profile_java_settings", Kind::sync, set_profile_java_settings);
  table.add("get_launcher_cache_size", Kind::sync, get_launcher_cache_size);
  table.add("clear_launcher_cache", Kind::sync, clear_launcher_cache);
}

}  // namespace commands
