#pragma once
// Random identifiers drawn from A–Z, a–z and 0–9 (instance and preset ids).
#include <cstddef>
#include <string>

namespace infra {

std::string random_alphanumeric(std::size_t length);

}  // namespace infra
