#pragma once
// Pieces of a launcher home the window tests start from: a user past onboarding, an instance,
// and what lets the program run the small Java test game. `data` is the launcher's data folder.
#include <filesystem>
#include <initializer_list>
#include <string>

namespace gui {

// Settings of a user past onboarding with the animations off, in `language` (the built-in one
// when empty), and the account Alex.
void write_onboarded_home(const std::filesystem::path& data, const std::string& language);

// The Fabric 1.20.1 instance "fab", named "Fabric Evenings" (loader 0.15.0), with the one mod
// sodium.jar of `mod_bytes`; it is not selected.
void add_fabric_instance(const std::filesystem::path& data, const std::string& mod_bytes);

// The vanilla 1.0 instance "vd", named "Vanilla Days" and selected, with the version record of
// each of `installed` (versions that run the test game's main class).
void add_selected_vanilla_instance(const std::filesystem::path& data,
                                   std::initializer_list<const char*> installed);

// The Java 8 runtime slot, marked complete, whose java hands over to the machine's JDK: what a
// test version that names no Java runs on.
void add_java8_runtime_slot(const std::filesystem::path& data);

// The instance `name` on version "1.0", installed from `version_url` through the command tool
// and selected, whose test game runs in `mode` (its "fake-game-mode.txt"); the instance's id,
// empty when a step failed (the failure is reported).
std::string add_selected_test_game(const std::string& name, const std::string& version_url,
                                   const std::string& mode);

}  // namespace gui
