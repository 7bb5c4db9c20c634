// The sanitizers' defaults for every program of a -DQUARNEL_SANITIZE=ON build; ASAN_OPTIONS and
// UBSAN_OPTIONS still override them. GTK, WebKit and GStreamer keep memory until the process
// ends on purpose, so leak reports would only bury real faults; a fault stops the program at
// once (SIGABRT), so that a window test sees the program end instead of running on corrupted.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0:abort_on_error=1:print_summary=1";
}

extern "C" const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}
