#pragma once
// A wait on a state outside the page (the fake server's, a process's threads, a folder), which
// sends no event: `holds` is asked again, a twentieth of a second apart, until it is true or
// `limit` has passed (a minute by default, for a loaded machine).
#include <chrono>
#include <functional>

namespace gui {

bool eventually(const std::function<bool()>& holds,
                std::chrono::milliseconds limit = std::chrono::minutes(1));

}  // namespace gui
