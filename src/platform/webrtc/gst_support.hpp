#pragma once
// Small helpers of the WebRTC module over GLib and GStreamer's C interfaces.
#include <gst/gst.h>

#include <functional>
#include <optional>
#include <string>

namespace platform::peer::gst {

// The error's message, and the error freed.
inline std::string take_message(GError* error, const char* fallback = "unknown error") {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

// A promise whose reply goes to `then` (on GStreamer's thread). `then` sees the reply structure,
// or null when the promise was interrupted.
GstPromise* promise(std::function<void(const GstStructure* reply)> then);

// The reply's "error" field, if it has one.
std::optional<std::string> reply_error(const GstStructure* reply);

// The text of an enum value as GObject names it ("have-local-offer").
std::string enum_nick(GType type, int value);

}  // namespace platform::peer::gst
