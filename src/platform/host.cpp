/*
 * Keeps one constant description per supported platform and picks the running one at compile time.
 * The records have static storage, so the references handed out stay valid for the whole run.
 */
#include "platform/host.hpp"

#include <array>

namespace platform {
namespace {

constexpr std::array<std::string_view, 2> kMacosNatives{"natives-macos-arm64", "natives-macos"};
// No Arm classifiers here: an x86_64 machine cannot load them.
constexpr std::array<std::string_view, 1> kLinuxNatives{"natives-linux"};

constexpr Host kMacosArm64{
    .os_name = "osx",
    .arch = "aarch64",
    .natives_classifier = "natives-macos-arm64",
    .native_classifier_candidates = kMacosNatives,
    .natives_arch = "64",
    .java_runtime_platform = "mac-os-arm64",
    .executable_suffix = "",
};

constexpr Host kLinuxX8664{
    .os_name = "linux",
    .arch = "x86_64",
    .natives_classifier = "natives-linux",
    .native_classifier_candidates = kLinuxNatives,
    .natives_arch = "64",
    .java_runtime_platform = "linux",
    .executable_suffix = "",
};

}  // namespace

// Both records are compiled on every supported target, so a Linux build can still read the macOS
// values.
const Host& macos_arm64_host() { return kMacosArm64; }
const Host& linux_x86_64_host() { return kLinuxX8664; }

// The build target decides, not a run-time check: an x86_64 Mac matches neither branch and stops
// at the #error.
const Host& host() {
#if defined(__APPLE__) && defined(__aarch64__)
  return kMacosArm64;
#elif defined(__linux__) && defined(__x86_64__)
  return kLinuxX8664;
#else
#error "no host identity for this operating system and architecture"
#endif
}

}  // namespace platform
