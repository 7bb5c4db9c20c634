/*
 * Writes one prefixed diagnostic line to standard error, as a single fwrite and a flush.
 */
#include "java_runtime/log.hpp"

#include <cstdio>
#include <string>

namespace java_runtime {

void log(std::string_view text) {
  std::string line = "[Java] ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace java_runtime
