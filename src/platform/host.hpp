#pragma once
// Who the launcher runs on, as the version documents and the Java runtime index name it. The
// rules of a version JSON, the native classifiers and the runtime index all speak of the machine
// in these words; everything that asks takes a `const Host&` so tests can pose as another host.
#include <span>
#include <string_view>

namespace platform {

struct Host {
  std::string_view os_name;  // the OS name of library and argument rules: "osx", "linux"
  std::string_view arch;     // the architecture the rules test against: "aarch64", "x86_64"
  // The classifier of the natives jars the launcher supplies itself (the LWJGL fallback).
  std::string_view natives_classifier;
  // Classifier names tried, best first, before a library's own `natives` entry.
  std::span<const std::string_view> native_classifier_candidates;
  std::string_view natives_arch;           // what "${arch}" in a `natives` entry stands for
  std::string_view java_runtime_platform;  // the platform key of the Java runtime index
  std::string_view executable_suffix;  // appended to a program's name: "" here, ".exe" on Windows
};

// The two hosts the launcher knows. The macOS one is what the documents are written for; the
// Linux one is where this build runs.
const Host& macos_arm64_host();
const Host& linux_x86_64_host();

// The host this build runs on.
const Host& host();

}  // namespace platform
