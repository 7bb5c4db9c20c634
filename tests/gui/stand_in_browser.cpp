/*
 * Prepares what a launcher started by a test will find: a browser command that logs and fetches
 * addresses, or a version catalogue without entries. Both types change this process's environment
 * in the constructor and again in the destructor. A process receives its environment when it
 * starts, so the object must exist before the launcher does.
 */
#include "gui/stand_in_browser.hpp"

#include <cstdlib>
#include <filesystem>

namespace gui {

namespace fs = std::filesystem;

StandInBrowser::StandInBrowser(const fakes::IsolatedHome& home) : home_(home) {
  const char* path = std::getenv("PATH");
  // Copied at once, since setenv may invalidate the pointer from getenv; an unset PATH is kept as
  // empty.
  path_before_ = path ? path : "";
  const fs::path bin = home.path() / "bin";
  // A refused sign-in's page comes with an error status: it is read all the same.
  fakes::write_file(bin / "xdg-open",
                    "#!/bin/sh\necho \"$1\" >> \"$HOME/opened.txt\"\n"
                    "exec python3 -c 'import sys, urllib.error, urllib.request\n"
                    "try:\n    urllib.request.urlopen(sys.argv[1], timeout=60).read()\n"
                    "except urllib.error.HTTPError as e:\n    e.read()' \"$1\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  fakes::write_file(home.data_home() / "applications" / "quarnel-test-browser.desktop",
                    "[Desktop Entry]\nType=Application\nName=Test browser\nExec=xdg-open %u\n"
                    "NoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  fakes::write_file(home.path() / "xdg-config" / "mimeapps.list",
                    "[Default Applications]\n"
                    "x-scheme-handler/http=quarnel-test-browser.desktop\n"
                    "x-scheme-handler/https=quarnel-test-browser.desktop\n");
  // The old folders stay behind the new one because the script still finds python3 through them.
  setenv("PATH", (bin.string() + ":" + path_before_).c_str(), 1);
}

StandInBrowser::~StandInBrowser() { setenv("PATH", path_before_.c_str(), 1); }

std::string StandInBrowser::opened() const {
  std::error_code ec;
  const fs::path file = home_.path() / "opened.txt";
  // No file means no address yet; the error code keeps a failed check from throwing.
  return fs::exists(file, ec) ? fakes::read_file(file) : std::string();
}

EmptyCatalogue::EmptyCatalogue() {
  server.on_get("/mc/game/version_manifest_v2.json",
                {fakes::Reply::ok(R"({"latest":{},"versions":[]})")});
  setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
}

EmptyCatalogue::~EmptyCatalogue() { unsetenv("QUARNEL_MOJANG_META_URL"); }

}  // namespace gui
