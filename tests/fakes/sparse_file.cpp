/*
 * Writes the head into a freshly emptied file, then sets the length with ftruncate, so the rest
 * reads as zeros; a size below the head's length would cut the head.
 */
#include "fakes/sparse_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "infra/unique_fd.hpp"

namespace fakes {

void sparse_file(const std::filesystem::path& file, std::uint64_t size, std::string_view head) {
  std::filesystem::create_directories(file.parent_path());
  const infra::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd || !infra::write_all(fd.get(), head) ||
      ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot lay out " + file.string());
}

}  // namespace fakes
