#pragma once
// A large file that costs no disk: `head`, then zero bytes up to `size`, whose blocks are never
// written. For a file past a bound of many MiB, or of a GiB.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fakes {

void sparse_file(const std::filesystem::path& file, std::uint64_t size, std::string_view head = {});

}  // namespace fakes
