#include "platform/webrtc/gst_support.hpp"

#include <optional>

namespace platform::peer::gst {
namespace {

using Then = std::function<void(const GstStructure*)>;

void on_reply(GstPromise* promise, gpointer data) {
  // A reply without a structure is a plain success (webrtcbin answers setting a description so).
  static const GstStructure* const success = gst_structure_new_empty("success");
  const GstStructure* reply = nullptr;
  if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
    reply = gst_promise_get_reply(promise);
    if (!reply) reply = success;
  }
  (*static_cast<Then*>(data))(reply);
}

}  // namespace

GstPromise* promise(Then then) {
  return gst_promise_new_with_change_func(on_reply, new Then(std::move(then)),
                                          [](gpointer data) { delete static_cast<Then*>(data); });
}

std::optional<std::string> reply_error(const GstStructure* reply) {
  if (!reply) return std::string("the operation was interrupted");
  if (!gst_structure_has_field(reply, "error")) return std::nullopt;
  GError* error = nullptr;
  gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
  return take_message(error);
}

std::string enum_nick(GType type, int value) {
  GEnumClass* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
  const GEnumValue* found = g_enum_get_value(klass, value);
  std::string nick = found ? found->value_nick : "unknown";
  g_type_class_unref(klass);
  return nick;
}

}  // namespace platform::peer::gst
