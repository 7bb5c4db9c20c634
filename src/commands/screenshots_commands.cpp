/*
 * Answers the page's commands on the screenshots of one instance. Each handler needs a
 * "profileId", and those that work on a single picture also need its "name"; the first one that
 * cannot be read ends the command before the service is called. Results go back through answer_of
 * as JSON, null or an error message.
 */
#include "commands/screenshots_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "platform/opener.hpp"
#include "services/game/screenshots/screenshots.hpp"

namespace commands {
namespace {

namespace shots = services::game::screenshots;

Result list_screenshots(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  return answer_of(shots::list_screenshots(id));
}

Result get_screenshot_data_uri(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto name = TRY(args.required<std::string>("name"));
  return answer_of(shots::get_screenshot_data_uri(id, name));
}

Result get_screenshot_thumbnail(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto name = TRY(args.required<std::string>("name"));
  // Optional: without "maxSize" the service gets an empty value and chooses the size itself. The
  // type is unsigned, so a negative size has no valid form here.
  const auto max_size = TRY(args.optional<std::uint32_t>("maxSize"));
  return answer_of(shots::get_screenshot_thumbnail(id, name, max_size));
}

Result delete_screenshot(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto name = TRY(args.required<std::string>("name"));
  return answer_of(shots::delete_screenshot(id, name));
}

Result open_screenshots_folder(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  // The system opener is handed in with the id, and the handler adds no check of its own on the
  // folder.
  return answer_of(shots::open_screenshots_folder(platform::system_opener(), id));
}

Result open_screenshot(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("profileId"));
  const auto name = TRY(args.required<std::string>("name"));
  return answer_of(shots::open_screenshot(platform::system_opener(), id, name));
}

}  // namespace

void register_screenshots_commands(CommandTable& table) {
  table.add("list_screenshots", Kind::sync, list_screenshots);
  table.add("get_screenshot_data_uri", Kind::sync, get_screenshot_data_uri);
  table.add("get_screenshot_thumbnail", Kind::sync, get_screenshot_thumbnail);
  table.add("delete_screenshot", Kind::sync, delete_screenshot);
  // Opening through the system runs as an async job, while listing, reading and deleting are sync.
  table.add("open_screenshots_folder", Kind::async, open_screenshots_folder);
  table.add("open_screenshot", Kind::async, open_screenshot);
}

}  // namespace commands
