#pragma once
// Steps the GUI tests take in the page: wait for an expression, click, save a screenshot.
#include <nlohmann/json.hpp>
#include <string>

#include "gui/launcher_under_test.hpp"

namespace gui {

// Evaluates `expression` in the page until it is truthy; its value, or null after ~60 s.
nlohmann::json wait_for(LauncherUnderTest& app, const std::string& expression);
// Clicks the element of `selector`; false when there is none.
bool click(LauncherUnderTest& app, const std::string& selector);
// Writes the window's picture to the build folder's screenshots/<name>.png; false when empty.
bool save_screenshot(LauncherUnderTest& app, const std::string& name);

}  // namespace gui
