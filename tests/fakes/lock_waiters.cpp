/*
 * Reads /proc/locks again every 20 ms until a waiter's line names the file's device and inode, or
 * the limit passes; a file that stat cannot find gives false at once.
 */
#include "fakes/lock_waiters.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fakes {

bool someone_waits_for_lock_of(const std::filesystem::path& file, std::chrono::seconds limit) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  // The spaces at both ends make the match whole: inode 12 is not found inside 123.
  char key[64];
  std::snprintf(key, sizeof key, " %02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
      if (line.find("->") != std::string::npos && line.find(key) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace fakes
