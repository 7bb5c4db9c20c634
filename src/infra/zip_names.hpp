#pragma once
// Entry names of every ZIP archive are UTF-8, whatever locale the process runs in (the C locale
// unless the window toolkit set the user's). libarchive converts names through the calling
// thread's locale, so each call into it that reads or writes a name runs inside a
// Utf8NamesScope: a UTF-8 locale for this thread alone, the previous one back when it ends.
#include <locale.h>

namespace infra {

class Utf8NamesScope {
 public:
  Utf8NamesScope();
  ~Utf8NamesScope();
  Utf8NamesScope(const Utf8NamesScope&) = delete;
  Utf8NamesScope& operator=(const Utf8NamesScope&) = delete;

 private:
  locale_t previous_ = nullptr;
};

}  // namespace infra
