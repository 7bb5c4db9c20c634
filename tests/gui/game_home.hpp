#pragma once
// Pieces of a launcher home that let the program run the small Java test game.
#include <filesystem>

namespace gui {

// The Java 8 runtime slot, marked complete, whose java hands over to the machine's JDK: what a
// test version that names no Java runs on. `data` is the launcher's data folder.
void add_java8_runtime_slot(const std::filesystem::path& data);

}  // namespace gui
