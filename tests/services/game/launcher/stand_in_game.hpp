#pragma once
// A launchable game without a JDK: a version "child" over its base "base" in the game root, and a
// complete Java 8 runtime whose "java" is a script that answers the version probe and otherwise
// writes its process id to game.pid in its working folder and sleeps.
#include <filesystem>

#include "fakes/temp_dir.hpp"

namespace launch_test {

inline void lay_out_stand_in_game(const std::filesystem::path& launcher_dir) {
  namespace fs = std::filesystem;
  const fs::path root = launcher_dir / "game";
  fakes::write_file(launcher_dir / "profile.json", R"({"nickname": "Alex"})");
  fakes::write_file(root / "versions/base/base.json", R"({"mainClass": "game.Main"})");
  fakes::write_file(root / "base.jar", "client");
  fakes::write_file(root / "versions/child/child.json",
                    R"({"inheritsFrom": "base", "mainClass": "game.Main"})");
  // A version without a Java requirement runs on the Java 8 runtime, complete here.
  const fs::path runtime = root / "runtimes/jre-legacy-java8";
  const fs::path java = runtime / "bin/java";
  fakes::write_file(java, R"(#!/bin/sh
if [ "$1" = "-version" ]; then echo 'openjdk version "1.8.0_402"' >&2; exit 0; fi
echo $$ > game.pid.tmp && mv game.pid.tmp game.pid
exec sleep 600
)");
  fs::permissions(java, fs::perms::owner_all);
  fakes::write_file(runtime / "lib/jvm.cfg", "-server KNOWN\n");
  fakes::write_file(runtime / ".install-complete", "ok");
}

}  // namespace launch_test
