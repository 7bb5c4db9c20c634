#pragma once
// The message of a GLib error out-parameter, which is freed.
#include <glib.h>

#include <string>

namespace shell::gtk {

// The error's message ("unknown error" when the call set none); frees `error`.
inline std::string take_error_text(GError* error) {
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace shell::gtk
