/*
 * Lays out a launcher home on disk, so that a window test starts from a known state. The first
 * four functions write JSON and small stub files straight below the data folder they are given.
 * The last one takes no folder: it goes through the command tool and learns the instance's
 * directory from the answer. The tests call them before they start the launcher.
 */
#include "gui/game_home.hpp"

#include <nlohmann/json.hpp>

#include "fakes/temp_dir.hpp"
#include "tools/invoke_tool.hpp"

namespace gui {

namespace fs = std::filesystem;
using nlohmann::json;

void write_onboarded_home(const fs::path& data, const std::string& language) {
  json settings = {{"onboarding_completed", true}, {"animations_disabled", true}};
  // An empty language leaves the key out instead of storing an empty string.
  if (!language.empty()) settings["interface_language"] = language;
  fakes::write_file(data / "settings.json", settings.dump());
  fakes::write_file(data / "profile.json", json{{"nickname", "Alex"}}.dump());
}

void add_fabric_instance(const fs::path& data, const std::string& mod_bytes) {
  const fs::path folder = data / "game" / "instances" / "fab";
  fakes::write_file(folder / "config.json", json{{"id", "fab"},
                                                 {"name", "Fabric Evenings"},
                                                 {"game_version", "1.20.1"},
                                                 {"loader", "fabric"},
                                                 {"loader_version", "0.15.0"},
                                                 {"created_at", 1}}
                                                .dump());
  fakes::write_file(folder / "mods" / "sodium.jar", mod_bytes);
}

void add_selected_vanilla_instance(const fs::path& data,
                                   std::initializer_list<const char*> installed) {
  fakes::write_file(data / "game" / "instances" / "vd" / "config.json",
                    json{{"id", "vd"},
                         {"name", "Vanilla Days"},
                         {"game_version", "1.0"},
                         {"loader", "vanilla"},
                         {"created_at", 1}}
                        .dump());
  // The selection is kept apart from the instance and refers to it by id, so this id must match
  // the one in config.json.
  fakes::write_file(data / "selected_profile.json", json{{"id", "vd"}}.dump());
  // The id names both folder and file: "1.0" gives versions/1.0/1.0.json. An empty list selects
  // the instance with no version record written.
  for (const char* id : installed)
    fakes::write_file(data / "game" / "versions" / id / (std::string(id) + ".json"),
                      json{{"id", id}, {"mainClass", "fakegame.Main"}}.dump());
}

void add_java8_runtime_slot(const fs::path& data) {
  const fs::path runtime = data / "game" / "runtimes" / "jre-legacy-java8";
  // With exec, java takes the shell's place, so its process id, signals and exit code are those of
  // the process that was started; the quoted "$@" keeps arguments with spaces whole.
  fakes::write_file(runtime / "bin" / "java", "#!/bin/sh\nexec /usr/bin/java \"$@\"\n");
  fs::permissions(runtime / "bin" / "java",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fakes::write_file(runtime / "lib" / "jvm.cfg", "-server KNOWN\n");
  fakes::write_file(runtime / ".install-complete", "ok");
}

std::string add_selected_test_game(const std::string& name, const std::string& version_url,
                                   const std::string& mode) {
  auto made = invoke_tool::invoke(
      "create_profile",
      {{"name", name}, {"gameVersion", "1.0"}, {"loader", "vanilla"}, {"loaderVersion", nullptr}});
  EXPECT_TRUE(made.ok) << made.output << made.errors;
  // EXPECT_TRUE records a failure but carries on, so this return keeps the lines below from
  // reading an id and directory out of a failed answer.
  if (!made.ok) return {};
  const std::string id = made.value["id"];
  fakes::write_file(fs::path(made.value["directory"].get<std::string>()) / "fake-game-mode.txt",
                    mode);
  auto installed =
      invoke_tool::invoke("install_version", {{"versionId", "1.0"}, {"versionUrl", version_url}});
  EXPECT_TRUE(installed.ok) << installed.output << installed.errors;
  auto selected = invoke_tool::invoke("set_selected_profile", {{"id", id}});
  EXPECT_TRUE(selected.ok) << selected.output << selected.errors;
  // A failed install does not skip the selection, so one run reports both failures; the id is
  // returned only when both succeeded.
  return installed.ok && selected.ok ? id : std::string();
}

}  // namespace gui
