#pragma once
// A fake game for launch tests: a small Java main class compiled here with javac and packed as
// a client jar. It writes what it was started with (working folder, JVM options, class path,
// arguments, its process id) to fake-game-report.txt in its working folder, prints a few console
// lines, then behaves as fake-game-mode.txt in that folder says: "wait" (until it is stopped),
// "tick" (a line "Fake game tick N" after each second of play, until nobody reads its output)
// or "exit N" (after a short pause, with exit code N).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "platform/run_program.hpp"
#include "services/game/install/zip_builder.hpp"

namespace launch_test {

inline constexpr const char* FAKE_GAME_SOURCE = R"(package fakegame;
import java.lang.management.ManagementFactory;
import java.nio.file.*;
public class Main {
  public static void main(String[] args) throws Exception {
    Path cwd = Paths.get("").toAbsolutePath();
    StringBuilder out = new StringBuilder();
    out.append("cwd=").append(System.getProperty("user.dir")).append('\n');
    out.append("cp=").append(System.getProperty("java.class.path")).append('\n');
    for (String a : ManagementFactory.getRuntimeMXBean().getInputArguments())
      out.append("jvm=").append(a).append('\n');
    for (String a : args) out.append("arg=").append(a).append('\n');
    out.append("pid=").append(ProcessHandle.current().pid()).append('\n');
    Files.writeString(cwd.resolve("fake-game-report.txt"), out.toString());
    System.out.println("SLF4J: noise the console drops");
    System.out.println("[12:00:00] [main/INFO]: chatter the console drops");
    System.out.println("Fake game ready");
    System.err.println("a line on standard error");
    System.out.flush();
    Path modeFile = cwd.resolve("fake-game-mode.txt");
    String mode = Files.exists(modeFile) ? Files.readString(modeFile).trim() : "exit 0";
    if (mode.equals("wait")) {
      while (true) Thread.sleep(1000);
    }
    if (mode.equals("tick")) {
      for (int n = 1; !System.out.checkError(); n++) {
        Thread.sleep(1000);
        System.out.println("Fake game tick " + n);
      }
      System.exit(0);
    }
    Thread.sleep(1500);
    System.exit(Integer.parseInt(mode.substring(5)));
  }
}
)";

inline std::string javac_path() {
  if (std::filesystem::exists("/usr/bin/javac")) return "/usr/bin/javac";
  return "javac";
}

// A jar holding the one class compiled from `source` (named by its package path, such as
// "fakegame/Main"), or a failed assertion.
inline std::string build_class_jar(const std::string& class_name, const std::string& source) {
  fakes::TempDir work;
  const std::filesystem::path java = work / "src" / (class_name + ".java");
  fakes::write_file(java, source);
  auto run = platform::run_program(javac_path(), {"-d", (work / "classes").string(), java.string()},
                                   std::chrono::minutes(5));
  EXPECT_TRUE(run.has_value()) << run.error();
  if (!run) return {};
  EXPECT_TRUE(run->status.success()) << run->standard_error;
  return install_test::make_zip(
      {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
       {class_name + ".class", fakes::read_file(work / "classes" / (class_name + ".class"))}});
}

// The client jar bytes, or a failed assertion.
inline std::string build_fake_game_jar() {
  return build_class_jar("fakegame/Main", FAKE_GAME_SOURCE);
}

// A loader's jar: its main class hands over to the fake game, found on the class path by name.
inline std::string build_fake_loader_jar() {
  return build_class_jar("fakeloader/Main", R"(package fakeloader;
public class Main {
  public static void main(String[] args) throws Exception {
    Class.forName("fakegame.Main").getMethod("main", String[].class).invoke(null, (Object) args);
  }
}
)");
}

struct FakeGameReport {
  std::string cwd;
  std::string classpath;
  std::vector<std::string> jvm;
  std::vector<std::string> args;
  long pid = 0;
};

inline FakeGameReport read_report(const std::filesystem::path& game_dir) {
  FakeGameReport report;
  std::string text = fakes::read_file(game_dir / "fake-game-report.txt");
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("cwd=")) report.cwd = line.substr(4);
    if (line.starts_with("cp=")) report.classpath = line.substr(3);
    if (line.starts_with("jvm=")) report.jvm.push_back(line.substr(4));
    if (line.starts_with("arg=")) report.args.push_back(line.substr(4));
    if (line.starts_with("pid=")) report.pid = std::stol(line.substr(4));
  }
  return report;
}

}  // namespace launch_test
