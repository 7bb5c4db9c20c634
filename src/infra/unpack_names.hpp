#pragma once
// What a disk made of the names an unpack placed: on a disk that ignores letter case or how a
// letter is composed, config/Case.txt and config/case.txt are one file, and the second entry of
// an archive would silently replace the first. The writer remembers the fold key of every name
// it placed in a fixed-size filter (memory does not grow with the archive, and a name whose key
// was never placed costs nothing more), and only for a key it may have placed asks the disk how
// it stores the name, through the folders' listings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace infra::unpack {

class PlacedKeys {
 public:
  void add(std::uint64_t key);
  // False only for a key never added; true now and then for one that was not.
  bool may_hold(std::uint64_t key) const;
  void clear() { bits_.clear(); }

 private:
  std::vector<std::uint64_t> bits_;  // made at the first key
};

// The path as the disk stores it: each component below `root` spelled as the folder above it
// lists it (the component itself where the folder lists that exact name, otherwise the one
// listed name of its fold key). None when a component is not listed, when several names share
// its key, or when a folder cannot be listed: then the disk's spelling cannot be told.
std::optional<std::string> stored_spelling(std::string_view root, std::string_view path);

}  // namespace infra::unpack
