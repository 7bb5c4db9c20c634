#include "services/java/detect.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fakes/temp_dir.hpp"
#include "services/java/test_java.hpp"

namespace {

namespace fs = std::filesystem;
using namespace services::java::detect;
using java_tests::real_java;
using java_tests::write_script;

TEST(JavaMajorFromVersionLine, ReadsTheQuotedVersion) {
  struct Case {
    const char* line;
    std::optional<std::uint8_t> major;
  } cases[] = {
      {R"(openjdk version "1.8.0_402")", 8},
      {R"(openjdk version "21.0.2" 2024-01-16)", 21},
      {R"(java version "17" 2021-09-14 LTS)", 17},
      {R"(openjdk version "25-ea" 2025-09-16)", std::nullopt},
      {"openjdk 21.0.2 2024-01-16", std::nullopt},
      {R"(odd "21.0.2)", std::nullopt},
      {R"(v "1")", std::nullopt},
      {R"(v "1.")", std::nullopt},
      {R"(v "+11.0.1")", 11},
      {R"(v "256.0")", std::nullopt},
      {R"(v "")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_java_major(c.line), c.major);
  }
}

TEST(JavaVersionProbe, RunsTheRealJava) {
  auto info = detect_java_version(real_java(), "PATH");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->path, real_java());
  EXPECT_EQ(info->source, "PATH");
  EXPECT_TRUE(info->version.starts_with("openjdk version \"17")) << info->version;
  EXPECT_EQ(detect_java_major_version(real_java()), 17);
}

TEST(JavaVersionProbe, StandInExecutables) {
  fakes::TempDir dir;
  // A failing exit does not matter; the first line of standard error does.
  write_script(dir / "failing",
               "echo '  java version \"1.8.0_402\"  \r' >&2\necho second >&2\nexit 3\n");
  auto failing = detect_java_version((dir / "failing").string(), "JAVA_HOME");
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->version, "java version \"1.8.0_402\"");
  EXPECT_EQ(detect_java_major_version((dir / "failing").string()), 8);

  write_script(dir / "stdout_only", "echo 'openjdk version \"21.0.2\"'\n");
  EXPECT_EQ(detect_java_major_version((dir / "stdout_only").string()), 21);

  write_script(dir / "silent", "exit 0\n");
  EXPECT_EQ(detect_java_version((dir / "silent").string(), "PATH"), std::nullopt);
  EXPECT_EQ(detect_java_version((dir / "missing").string(), "PATH"), std::nullopt);
}

// A killed process whose parent died too waits as a zombie until something reaps it.
bool is_zombie(pid_t pid) {
  const std::string stat = fakes::read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(JavaVersionProbe, AHangingJavaIsKilledAtTheTimeLimitWithWhatItStarted) {
  fakes::TempDir dir;
  const fs::path pid_file = dir / "child.pid";
  // The script's own child keeps the pipes open; it has to go with the script.
  write_script(dir / "hanging", "echo 'openjdk version \"21\"' >&2\n/bin/sleep 60 &\necho $! > '" +
                                    pid_file.string() + "'\nwait\n");
  EXPECT_EQ(
      detect_java_version((dir / "hanging").string(), "PATH", std::chrono::milliseconds(2000)),
      std::nullopt);

  const std::string pid_text = fakes::read_file(pid_file);
  ASSERT_FALSE(pid_text.empty());
  const pid_t child = std::stoi(pid_text);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = (::kill(child, 0) != 0 && errno == ESRCH) || is_zombie(child);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "the script's child " << child << " outlived the time limit";
}

class JavaDetection : public ::testing::Test {
 protected:
  JavaDetection() {
    if (const char* path = std::getenv("PATH")) saved_path = path;
    unsetenv("JAVA_HOME");
  }
  ~JavaDetection() override { setenv("PATH", saved_path.c_str(), 1); }

  void path_with_java_in(const fs::path& folder) {
    setenv("PATH", (folder.string() + ":/usr/bin:/bin").c_str(), 1);
  }

  std::string saved_path;
  fakes::TempDir dir;
};

TEST_F(JavaDetection, JavaHomeFirstThenThePathEachByItsResolvedExecutable) {
  const fs::path jdk = fs::path(real_java()).parent_path().parent_path();
  const fs::path resolved = fs::canonical(jdk / "bin" / "java");
  // JAVA_HOME names the JDK through a link; the search path holds a link to its java.
  fs::create_directory_symlink(jdk, dir / "jdk-link");
  fs::create_directories(dir / "bin");
  fs::create_symlink(resolved, dir / "bin" / "java");
  setenv("JAVA_HOME", (dir / "jdk-link").c_str(), 1);
  path_with_java_in(dir / "bin");

  // One installation found both ways is offered once, by its own executable.
  auto found = detect_java_runtimes();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, resolved.string());
  EXPECT_EQ(found[0].source, "JAVA_HOME");
  EXPECT_TRUE(found[0].version.find("version") != std::string::npos) << found[0].version;

  // Another Java on the search path follows, by its resolved path; a folder of the search path
  // that is not absolute is passed over, even when a java lies there.
  unsetenv("JAVA_HOME");
  write_script(dir / "other" / "java", "echo 'openjdk version \"21.0.2\"' >&2\n");
  fs::create_directories(dir / "relative");
  write_script(dir / "relative" / "java", "echo 'openjdk version \"8\"' >&2\n");
  const fs::path working = fs::current_path();
  fs::current_path(dir.path());
  setenv("PATH", ("relative:" + (dir / "other").string() + ":/usr/bin").c_str(), 1);
  found = detect_java_runtimes();
  fs::current_path(working);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, fs::canonical(dir / "other" / "java").string());
  EXPECT_EQ(found[0].source, "PATH");
  EXPECT_EQ(found[0].version, R"(openjdk version "21.0.2")");
}

// A program that does not answer as a Java runtime is not offered: it fails, or its first line
// names no version.
TEST_F(JavaDetection, AProgramThatDoesNotAnswerAsJavaIsNotOffered) {
  const std::pair<const char*, const char*> broken[] = {
      {"fails", "echo 'error: libjvm.so not found' >&2\nexit 1\n"},
      {"fails after a version", "echo 'openjdk version \"17.0.1\"' >&2\nexit 1\n"},
      {"names no version", "echo 'Usage: java [options]' >&2\n"},
  };
  for (const auto& [name, script] : broken) {
    SCOPED_TRACE(name);
    write_script(dir / "java", script);
    setenv("PATH", dir.path().c_str(), 1);
    EXPECT_TRUE(detect_java_runtimes().empty());
  }
}

TEST_F(JavaDetection, NoJavaAnywhereGivesAnEmptyList) {
  setenv("JAVA_HOME", dir.path().c_str(), 1);  // a folder without bin/java
  setenv("PATH", dir.path().c_str(), 1);
  EXPECT_TRUE(detect_java_runtimes().empty());

  write_script(dir / "java", "echo 'openjdk version \"11.0.1\"' >&2\n");
  const auto found = detect_java_runtimes();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, fs::canonical(dir / "java").string());
  EXPECT_EQ(found[0].source, "PATH");
  EXPECT_EQ(found[0].version, "openjdk version \"11.0.1\"");
}

}  // namespace
