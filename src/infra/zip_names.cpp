#include "infra/zip_names.hpp"

namespace infra {

namespace {

// Made once and kept for the process: locale objects are shared by every thread that uses one.
locale_t utf8_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  return locale;
}

}  // namespace

// Without a C.UTF-8 locale on the system the thread's own locale stays in force.
Utf8NamesScope::Utf8NamesScope() {
  if (const locale_t utf8 = utf8_locale()) previous_ = uselocale(utf8);
}

Utf8NamesScope::~Utf8NamesScope() {
  if (previous_) uselocale(previous_);
}

}  // namespace infra
