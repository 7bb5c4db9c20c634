#pragma once
// Lays out other launchers' folders by hand: a path ending in "/" is a folder, any other path a
// file with the given text.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "fakes/temp_dir.hpp"

namespace importers_test {

inline void lay_out(const std::filesystem::path& base,
                    std::initializer_list<std::pair<std::string, std::string>> entries) {
  for (const auto& [rel, text] : entries) {
    if (rel.ends_with('/'))
      std::filesystem::create_directories(base / rel);
    else
      fakes::write_file(base / rel, text);
  }
}

}  // namespace importers_test
