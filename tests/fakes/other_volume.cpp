/*
 * Picks the first shared-memory folder whose device number differs from that of `beside` and makes
 * a uniquely named folder there, removed with its contents on destruction.
 */
#include "fakes/other_volume.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <system_error>

namespace fakes {
namespace {

dev_t device_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

OtherVolume::OtherVolume(const std::filesystem::path& beside) {
  for (const char* candidate : {"/dev/shm", "/run/shm"}) {
    const dev_t device = device_of(candidate);
    if (device == 0 || device == device_of(beside)) continue;
    std::string tmpl = std::string(candidate) + "/quarnel-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) continue;
    path_ = tmpl;
    return;
  }
}

OtherVolume::~OtherVolume() {
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace fakes
