/*
 * Builds RuntimeSpec lists from the KNOWN_RUNTIMES table, whole or by major, and narrows an
 * existing list by major.
 */
#include "java_runtime/known_runtimes.hpp"

#include <algorithm>

namespace java_runtime {

std::vector<RuntimeSpec> default_runtime_specs() {
  std::vector<RuntimeSpec> out;
  for (const KnownRuntime& k : KNOWN_RUNTIMES) out.push_back({k.major, std::string(k.component)});
  return out;
}

std::vector<RuntimeSpec> filter_specs_by_majors(const std::vector<RuntimeSpec>& specs,
                                                std::span<const std::uint8_t> majors) {
  std::vector<RuntimeSpec> out;
  // Walking the specs rather than the majors keeps their order and repeats; empty `majors` gives
  // an empty list.
  for (const RuntimeSpec& s : specs)
    if (std::ranges::find(majors, s.major) != majors.end()) out.push_back(s);
  return out;
}

std::vector<RuntimeSpec> default_runtime_specs_for_majors(std::span<const std::uint8_t> majors) {
  std::vector<RuntimeSpec> out;
  // A major given twice yields its pair twice.
  for (std::uint8_t major : majors) {
    auto known = std::ranges::find(KNOWN_RUNTIMES, major, &KnownRuntime::major);
    if (known != KNOWN_RUNTIMES.end()) out.push_back({known->major, std::string(known->component)});
  }
  return out;
}

}  // namespace java_runtime
