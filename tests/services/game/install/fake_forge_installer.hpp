#pragma once
// A real installer jar for the Forge tests: a small Java program, compiled here with javac, that
// answers "--help" with a chosen text, records the arguments and working folder it was run with,
// writes a version JSON and installer.jar.log into the folder it installs into, and exits with a
// chosen code. What it does comes from a properties file packed into the jar with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "fakes/temp_dir.hpp"
#include "platform/run_program.hpp"
#include "services/java/test_java.hpp"
#include "zip_builder.hpp"

namespace install_test {

inline constexpr const char* FAKE_INSTALLER_SOURCE = R"java(
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Properties;

public class FakeInstaller {
  public static void main(String[] args) throws Exception {
    Properties p = new Properties();
    try (InputStream in = FakeInstaller.class.getResourceAsStream("/fake-installer.properties")) {
      p.load(new InputStreamReader(in, StandardCharsets.UTF_8));
    }
    if (args.length == 1 && args[0].equals("--help")) {
      System.out.print(p.getProperty("help.stdout", ""));
      System.err.print(p.getProperty("help.stderr", ""));
      System.exit(Integer.parseInt(p.getProperty("help.exit", "0")));
    }
    Path cwd = Paths.get("").toAbsolutePath();
    Path target = cwd;
    for (int i = 0; i + 1 < args.length; i++)
      if (args[i].equals("--installClient")) target = Paths.get(args[i + 1]);
    Files.write(target.resolve("installer-args.txt"),
        (String.join("\n", args) + "\ncwd=" + cwd).getBytes(StandardCharsets.UTF_8));
    int lines = Integer.parseInt(p.getProperty("log.lines", "0"));
    if (lines > 0) {
      StringBuilder log = new StringBuilder();
      for (int i = 1; i <= lines; i++) log.append("log line ").append(i).append("\r\n");
      Files.write(target.resolve("installer.jar.log"), log.toString().getBytes(StandardCharsets.UTF_8));
    }
    String folder = p.getProperty("version.folder", "");
    if (!folder.isEmpty()) {
      Path dir = target.resolve("versions").resolve(folder);
      Files.createDirectories(dir);
      Files.write(dir.resolve(folder + ".json"),
          p.getProperty("version.json", "").getBytes(StandardCharsets.UTF_8));
    }
    System.out.print(p.getProperty("run.stdout", ""));
    System.err.print(p.getProperty("run.stderr", ""));
    System.exit(Integer.parseInt(p.getProperty("run.exit", "0")));
  }
}
)java";

// The compiled class, built once per test process.
inline const std::string& fake_installer_class() {
  static const std::string bytes = [] {
    static fakes::TempDir build;
    const std::filesystem::path source = build / "FakeInstaller.java";
    fakes::write_file(source, FAKE_INSTALLER_SOURCE);
    const std::string javac =
        (std::filesystem::path(java_tests::real_java()).parent_path() / "javac").string();
    auto compiled = platform::run_program(javac, {"-d", build.path().string(), source.string()},
                                          std::chrono::minutes(5));
    EXPECT_TRUE(compiled && compiled->status.success())
        << (compiled ? compiled->standard_error : compiled.error());
    return fakes::read_file(build / "FakeInstaller.class");
  }();
  return bytes;
}

inline std::string properties_escape(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Keys: help.stdout, help.stderr, help.exit, run.stdout, run.stderr, run.exit, log.lines,
// version.folder, version.json. The jar is padded past the size below which a download is taken
// for an error page.
inline std::string fake_installer_jar(const std::map<std::string, std::string>& behaviour) {
  std::string properties;
  for (const auto& [key, value] : behaviour)
    properties += key + "=" + properties_escape(value) + "\n";
  std::mt19937 random(11);
  std::string padding(1'100'000, '\0');
  for (char& c : padding) c = static_cast<char>(random() & 0xFF);
  std::string jar =
      make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMain-Class: FakeInstaller\n"},
                {"FakeInstaller.class", fake_installer_class()},
                {"fake-installer.properties", properties},
                {"padding.bin", padding}});
  // The writer pads its last block with zeros; Java refuses a jar with bytes after the end
  // record, so the archive ends there.
  const auto end = jar.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(end, std::string::npos);
  if (end != std::string::npos) jar.resize(end + 22);
  return jar;
}

}  // namespace install_test
