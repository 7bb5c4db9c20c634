#include "gui/game_home.hpp"

#include "fakes/temp_dir.hpp"

namespace gui {

namespace fs = std::filesystem;

void add_java8_runtime_slot(const fs::path& data) {
  const fs::path runtime = data / "game" / "runtimes" / "jre-legacy-java8";
  fakes::write_file(runtime / "bin" / "java", "#!/bin/sh\nexec /usr/bin/java \"$@\"\n");
  fs::permissions(runtime / "bin" / "java",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fakes::write_file(runtime / "lib" / "jvm.cfg", "-server KNOWN\n");
  fakes::write_file(runtime / ".install-complete", "ok");
}

}  // namespace gui
