#pragma once
// What the shell and its web-process extension agree on: the folder beside the program that
// WebKit loads the extension from, and the message that asks the page's process for a full
// collection of its script heap.

namespace shell::gtk::web_extension {

inline constexpr const char* FOLDER = "web-extensions";
inline constexpr const char* COLLECT_GARBAGE = "collect-garbage";

}  // namespace shell::gtk::web_extension
