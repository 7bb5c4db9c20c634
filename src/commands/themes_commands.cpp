/*
 * Answers the page's commands on user themes: listing, importing, creating, reading, saving,
 * deleting and opening them. The handlers that work on an existing theme find it by "themeId", and
 * each result goes through answer_of, as JSON, null or an error message. Nothing is cached here,
 * so each request asks the theme service anew.
 */
#include "commands/themes_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "platform/opener.hpp"
#include "services/themes/themes.hpp"

namespace commands {
namespace {

namespace themes = services::themes;

Result list_themes(const Args&, const Context&) { return answer_of(themes::list_themes()); }

// Takes the path of the archive and not its bytes, so the service does the reading.
Result import_theme_zip(const Args& args, const Context&) {
  const auto source = TRY(args.required<std::string>("sourcePath"));
  return answer_of(themes::import_theme_zip(source));
}

// A new theme is asked for by name, while later commands need an id; the caller should take that
// id from the service and not assume that it equals the name.
Result create_empty_theme(const Args& args, const Context&) {
  const auto name = TRY(args.required<std::string>("name"));
  return answer_of(themes::create_empty_theme(name));
}

Result get_theme_css(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("themeId"));
  return answer_of(themes::get_theme_css(id));
}

Result get_theme_dir(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("themeId"));
  return answer_of(themes::get_theme_dir(id));
}

Result save_custom_theme_css(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("themeId"));
  // The text is passed on whole, as one string, and not as a change to the earlier CSS.
  const auto css = TRY(args.required<std::string>("css"));
  return answer_of(themes::save_custom_theme_css(id, css));
}

Result delete_theme(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("themeId"));
  return answer_of(themes::delete_theme(id));
}

Result open_themes_folder(const Args&, const Context&) {
  return answer_of(themes::open_themes_folder(platform::system_opener()));
}

Result open_theme_css_file(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("themeId"));
  return answer_of(themes::open_theme_css_file(platform::system_opener(), id));
}

}  // namespace

void register_themes_commands(CommandTable& table) {
  table.add("list_themes", Kind::sync, list_themes);
  // The import is the one async command of this table; the others run as sync.
  table.add("import_theme_zip", Kind::async, import_theme_zip);
  table.add("create_empty_theme", Kind::sync, create_empty_theme);
  table.add("get_theme_css", Kind::sync, get_theme_css);
  table.add("get_theme_dir", Kind::sync, get_theme_dir);
  table.add("save_custom_theme_css", Kind::sync, save_custom_theme_css);
  table.add("delete_theme", Kind::sync, delete_theme);
  table.add("open_themes_folder", Kind::sync, open_themes_folder);
  table.add("open_theme_css_file", Kind::sync, open_theme_css_file);
}

}  // namespace commands
