#pragma once
// Random texts of ASCII letters and digits from the operating system's secure generator.
#include <cstddef>
#include <string>

namespace infra::random_text {

// `length` characters, each drawn uniformly from A–Z, a–z and 0–9.
std::string alphanumeric(std::size_t length);

}  // namespace infra::random_text
