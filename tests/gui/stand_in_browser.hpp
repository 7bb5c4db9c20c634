#pragma once
// The browser of a window test: a desktop entry for web addresses whose command is "xdg-open",
// found first on PATH in a folder of the test's home, where a script follows the address's
// redirects (a sign-in's authorize page to the launcher's listener) and reads the last page,
// whatever its status. PATH is as it was once the object goes.
#include <string>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"

namespace gui {

class StandInBrowser {
 public:
  explicit StandInBrowser(const fakes::IsolatedHome& home);
  ~StandInBrowser();
  StandInBrowser(const StandInBrowser&) = delete;
  StandInBrowser& operator=(const StandInBrowser&) = delete;

  // The addresses it was given, one a line.
  std::string opened() const;

 private:
  const fakes::IsolatedHome& home_;
  std::string path_before_;
};

// Loopback catalogue with no versions, so the play screen's list reaches nothing outside this
// machine; the environment points the launcher at it while the object lives.
struct EmptyCatalogue {
  EmptyCatalogue();
  ~EmptyCatalogue();
  EmptyCatalogue(const EmptyCatalogue&) = delete;
  EmptyCatalogue& operator=(const EmptyCatalogue&) = delete;
  fakes::FakeServer server;
};

}  // namespace gui
