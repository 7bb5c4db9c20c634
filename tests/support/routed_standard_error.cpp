// The tests run with standard error routed as the program's start routes it, so that what they
// read from it is what a user's log would hold.
#include <iostream>

#include "platform/diagnostics.hpp"

namespace {

const bool routed = [] {
  platform::diagnostics::route_standard_error();
  return true;
}();

}  // namespace
