#pragma once
// File names as long as the file system allows one (255 bytes), in ASCII and in characters of
// two and three bytes, with and without an extension.
#include <string>
#include <vector>

namespace fakes {

inline std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

inline std::vector<std::string> longest_file_names() {
  return {std::string(250, 'a') + ".jar",     // 254 bytes
          std::string(255, 'b'),              // no extension
          "c" + repeated("ж", 125) + ".jar",  // 255, characters of two bytes at odd offsets
          repeated("語", 83) + ".txt",        // 253, characters of three bytes
          "." + std::string(254, 'd')};       // hidden, no extension
}

}  // namespace fakes
