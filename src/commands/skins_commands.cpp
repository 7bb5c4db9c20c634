/*
 * Answers the page's commands on skins, capes and avatars with data URLs, lists or null. The plain
 * texture commands are made by one template, texture_command, from a fetch function and the key of
 * its argument. Their fetches have no error to return, so a texture that could not be had becomes
 * null. The avatar and account commands do return errors, which TRY or answer_of passes to the
 * page as messages. The commands here are registered as async.
 */
#include "commands/skins_commands.hpp"

#include <optional>

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/skins/account_skins.hpp"
#include "services/skins/avatars.hpp"
#include "services/skins/texture_answers.hpp"

namespace commands {
namespace {

namespace skins = services::skins;

// Tells "no picture" from a picture: an absent URL becomes JSON null and a present one a JSON
// string, so the page can fall back without treating null as an error.
Result data_url_answer(const std::optional<std::string>& url) {
  if (!url) return nullptr;
  return json::Document(*url);
}

// A texture command: one string argument, a data URL or null.
template <auto Fetch>
Handler texture_command(const char* key) {
  // The closure keeps the pointer and not a copy of the text, so the key must live as long as the
  // handler. The string literals used at registration do.
  return [key](const Args& args, const Context&) -> Result {
    const auto value = TRY(args.required<std::string>(key));
    return data_url_answer(Fetch(value));
  };
}

Result get_mc_avatar(const Args& args, const Context&) {
  const auto uuid = TRY(args.required<std::string>("uuid"));
  // Two outcomes are kept apart: TRY returns an error as a message, and an empty optional inside a
  // good result becomes null.
  return data_url_answer(TRY(skins::get_mc_avatar(uuid)));
}

Result get_ely_avatar(const Args& args, const Context&) {
  const auto username = TRY(args.required<std::string>("username"));
  return data_url_answer(TRY(skins::get_ely_avatar(username)));
}

Result list_mc_skins(const Args&, const Context&) {
  return answer_of(skins::fetch_mc_skins_resilient());
}

Result list_mc_capes(const Args&, const Context&) {
  return answer_of(skins::fetch_mc_capes_resilient());
}

Result set_mc_active_cape(const Args& args, const Context&) {
  // Optional: a call without "capeId" passes an empty value to the service instead of failing.
  const auto cape_id = TRY(args.optional<std::string>("capeId"));
  return answer_of(skins::set_mc_active_cape(cape_id));
}

Result set_mc_active_skin(const Args& args, const Context&) {
  const auto skin_id = TRY(args.required<std::string>("skinId"));
  // TRY runs first, so a data URL is built from the returned picture once the skin has been
  // applied; a failure returns the message and no picture.
  return json::Document(skins::png_data_url(TRY(skins::apply_mc_skin_from_library(skin_id))));
}

Result upload_mc_skin(const Args& args, const Context&) {
  const auto path = TRY(args.required<std::string>("filePath"));
  const auto variant = TRY(args.required<std::string>("variant"));
  return json::Document(skins::png_data_url(TRY(skins::upload_mc_skin_from_file(path, variant))));
}

Result apply_mc_skin_by_username(const Args& args, const Context&) {
  const auto username = TRY(args.required<std::string>("username"));
  return data_url_answer(TRY(skins::apply_mc_skin_by_username(username)));
}

// These wrappers give the fetches one shape, a plain function from a string to an optional string,
// so that each can be a template argument of texture_command.
std::optional<std::string> mc_skin(const std::string& uuid) { return skins::get_mc_skin(uuid); }
std::optional<std::string> mc_skin_by_username(const std::string& name) {
  return skins::get_mc_skin_by_username(name);
}
std::optional<std::string> mc_cape(const std::string& uuid) { return skins::get_mc_cape(uuid); }
std::optional<std::string> mc_texture(const std::string& url) {
  return skins::get_mc_texture_data_url(url);
}
std::optional<std::string> ely_skin(const std::string& name) { return skins::get_ely_skin(name); }
std::optional<std::string> ely_cape(const std::string& name) { return skins::get_ely_cape(name); }
std::optional<std::string> optifine_cape(const std::string& name) {
  return skins::get_optifine_cape(name);
}

}  // namespace

void register_skins_commands(CommandTable& table) {
  // The key must match what the fetch looks up by: a command registered with "uuid" rejects a call
  // that sends "username".
  table.add("get_ely_skin", Kind::async, texture_command<ely_skin>("username"));
  table.add("get_ely_cape", Kind::async, texture_command<ely_cape>("username"));
  table.add("get_mc_skin", Kind::async, texture_command<mc_skin>("uuid"));
  table.add("get_mc_skin_by_username", Kind::async,
            texture_command<mc_skin_by_username>("username"));
  table.add("get_mc_cape", Kind::async, texture_command<mc_cape>("uuid"));
  table.add("get_mc_texture_data_url", Kind::async, texture_command<mc_texture>("url"));
  table.add("get_optifine_cape", Kind::async, texture_command<optifine_cape>("username"));
  table.add("get_mc_avatar", Kind::async, get_mc_avatar);
  table.add("get_ely_avatar", Kind::async, get_ely_avatar);
  table.add("list_mc_skins", Kind::async, list_mc_skins);
  table.add("list_mc_capes", Kind::async, list_mc_capes);
  table.add("set_mc_active_cape", Kind::async, set_mc_active_cape);
  table.add("set_mc_active_skin", Kind::async, set_mc_active_skin);
  table.add("upload_mc_skin", Kind::async, upload_mc_skin);
  table.add("apply_mc_skin_by_username", Kind::async, apply_mc_skin_by_username);
}

}  // namespace commands
