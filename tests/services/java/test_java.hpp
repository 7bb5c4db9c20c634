#pragma once
// The real Java of this machine and small stand-in "java" scripts for the probe tests.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fakes/temp_dir.hpp"

namespace java_tests {

// The JDK the tests run (CTest names it; a direct run falls back to Debian's OpenJDK 17).
inline std::string real_java() {
  if (const char* java = std::getenv("QUARNEL_TEST_JAVA"); java && *java) return java;
  return "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
}

// An executable shell script at `path` with the given body.
inline void write_script(const std::filesystem::path& path, const std::string& body) {
  fakes::write_file(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
}

}  // namespace java_tests
