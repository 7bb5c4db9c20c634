#pragma once
// Loopback TCP ports for listeners that another process opens later (the program's inspector, the
// driver, a sign-in redirect). A port that was merely free a moment ago can be taken meanwhile,
// most often as the local end of some outgoing connection; these come from below the kernel's
// ephemeral range, which outgoing connections never use, and each is held by a lock file that
// every test process of this machine respects until the process that reserved it ends.
#include <cstdint>
#include <string>

namespace fakes {

// A port nothing listens on, reserved for this process; throws when none can be found.
std::uint16_t reserve_loopback_port();

// "http://127.0.0.1:PORT" on a port of this process's that nothing ever listens on: a service
// pointed there is refused at once, and no other test can be listening there.
const std::string& closed_loopback_url();

}  // namespace fakes
