#pragma once
// The Mojang runtime components the launcher knows, and the (major, component) pairs that name
// one runtime folder.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace java_runtime {

struct KnownRuntime {
  std::uint8_t major;
  std::string_view component;
};

// In this order: the default set of a reinstall with nothing installed.
inline constexpr std::array<KnownRuntime, 4> KNOWN_RUNTIMES{{
    {8, "jre-legacy"},
    {17, "java-runtime-gamma"},
    {21, "java-runtime-delta"},
    {25, "java-runtime-epsilon"},
}};

struct RuntimeSpec {
  std::uint8_t major = 0;
  std::string component;
  bool operator==(const RuntimeSpec&) const = default;
};

std::vector<RuntimeSpec> default_runtime_specs();

// The specs whose major is one of `majors`, in their order.
std::vector<RuntimeSpec> filter_specs_by_majors(const std::vector<RuntimeSpec>& specs,
                                                std::span<const std::uint8_t> majors);

// The known pair of each major in the given order; majors without one are dropped.
std::vector<RuntimeSpec> default_runtime_specs_for_majors(std::span<const std::uint8_t> majors);

}  // namespace java_runtime
