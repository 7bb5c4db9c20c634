/*
 * Shows native file choosers and message boxes for the page without holding up the main loop. A
 * command builds its dialog over the caller's window, puts the reply in a heap record and returns
 * once the dialog is shown. The response handler later takes the record back, answers the page and
 * disposes of the dialog. A chooser answers with a path, a list of paths or null; a question
 * answers true or false, a plain message null.
 */
#include <gtk/gtk.h>

#include <memory>

#include "shell/dialog_filters.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/plugin_args.hpp"

namespace shell::gtk::plugins {
namespace {

// Passed to the response signal as a raw pointer. The handler takes it into a unique_ptr and so
// frees it, which means one dialog may have only one such handler and it may run only once.
struct Pending {
  Reply reply;
  bool multiple = false;
};

// Null when no window has the label; the dialog then opens without a parent.
GtkWindow* parent_of(Application& app, const std::string& label) {
  auto window = app.webview(label);
  return window ? window->gtk_window() : nullptr;
}

void add_filters(GtkFileChooser* chooser, const nlohmann::json& filters) {
  if (!filters.is_array()) return;
  for (const auto& f : filters) {
    // An entry that is not an object is skipped, so the filters after it still count.
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, plugin_args::text(f, "name").value_or("").c_str());
    for (const auto& pattern : dialog_filters::filter_patterns(f))
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    // The chooser takes over the new filter's floating reference, so it is not released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  // Stays null when the user cancels or closes the dialog, which is how the page tells that from a
  // choice.
  json::Document answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (pending->multiple) {
      answer = json::Document::array();
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* f = files; f; f = f->next) {
        answer.push_back(static_cast<char*>(f->data));
        // g_slist_free below frees only the list's links, so each name is freed here, after it was
        // copied into the answer.
        g_free(f->data);
      }
      g_slist_free(files);
    } else if (char* file = gtk_file_chooser_get_filename(chooser)) {
      answer = std::string(file);
      g_free(file);
    }
  }
  pending->reply(std::move(answer));
  // A native dialog is not a widget that GTK keeps, so this drops the reference held since its
  // creation.
  g_object_unref(dialog);
}

void open_chooser(Application& app, PluginCall call, Reply reply, bool save) {
  const auto options = plugin_args::object(call.args, "options");
  const bool directory = plugin_args::boolean(options, "directory").value_or(false);
  // Saving names a single file, so "multiple" is ignored there; the choice of action below ignores
  // "directory" for a save too.
  const bool multiple = !save && plugin_args::boolean(options, "multiple").value_or(false);
  const auto action =
      save ? GTK_FILE_CHOOSER_ACTION_SAVE
           : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
  const std::string title = plugin_args::text(options, "title").value_or("");
  // The null labels leave the accept and cancel buttons with GTK's own texts.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent_of(app, call.label), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (auto path = plugin_args::text(options, "defaultPath")) {
    // A save path that is not an existing folder is split: "/tmp/pack.zip" proposes the name
    // "pack.zip" in "/tmp". A bare "pack.zip" has the folder ".", which is not absolute, so only
    // the name is set. In the other cases the path is itself the starting folder.
    if (save && !g_file_test(path->c_str(), G_FILE_TEST_IS_DIR)) {
      gchar* base = g_path_get_basename(path->c_str());
      gchar* dir = g_path_get_dirname(path->c_str());
      gtk_file_chooser_set_current_name(chooser, base);
      if (g_path_is_absolute(dir)) gtk_file_chooser_set_current_folder(chooser, dir);
      g_free(base);
      g_free(dir);
    } else {
      gtk_file_chooser_set_current_folder(chooser, path->c_str());
    }
  }
  if (auto filters = options.find("filters"); filters != options.end())
    add_filters(chooser, *filters);
  // Not freed here: the record belongs to the response handler from now on.
  auto* pending = new Pending{std::move(reply), multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

enum class Buttons { ok, yes_no, ok_cancel };

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  // Covers both button sets; any other response, closing the dialog included, answers false.
  const bool accepted = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  pending->reply(json::Document(accepted));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A kind other than "error" or "warning", or none, shows as information.
void message_box(Application& app, PluginCall call, Reply reply, Buttons buttons) {
  const std::string kind = plugin_args::text(call.args, "kind").value_or("info");
  const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                                                  : GTK_MESSAGE_INFO;
  const GtkButtonsType gtk_buttons = buttons == Buttons::ok       ? GTK_BUTTONS_OK
                                     : buttons == Buttons::yes_no ? GTK_BUTTONS_YES_NO
                                                                  : GTK_BUTTONS_OK_CANCEL;
  // The message is an argument to "%s" and not the format itself, so "50% done" appears as
  // written.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent_of(app, call.label), GTK_DIALOG_MODAL, type, gtk_buttons, "%s",
                             plugin_args::text(call.args, "message").value_or("").c_str());
  if (auto title = plugin_args::text(call.args, "title"))
    gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
  auto* pending = new Pending{std::move(reply), false};
  if (buttons == Buttons::ok) {
    // With a single button the response does not matter and the page gets null. The plus sign
    // turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                       std::unique_ptr<Pending> p(static_cast<Pending*>(data));
                       p->reply(json::Document(nullptr));
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     pending);
  } else {
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  }
  gtk_widget_show(dialog);
}

}  // namespace

Plugin dialog() {
  return {"dialog", [](Application& app) {
            auto& r = app.router();
            r.add_plugin("plugin:dialog|open", [&app](PluginCall c, Reply reply) {
              open_chooser(app, std::move(c), std::move(reply), false);
            });
            r.add_plugin("plugin:dialog|save", [&app](PluginCall c, Reply reply) {
              open_chooser(app, std::move(c), std::move(reply), true);
            });
            r.add_plugin("plugin:dialog|message", [&app](PluginCall c, Reply reply) {
              message_box(app, std::move(c), std::move(reply), Buttons::ok);
            });
            // This and confirm below differ only in their buttons, Yes/No against OK/Cancel; both
            // answer true or false.
            r.add_plugin("plugin:dialog|ask", [&app](PluginCall c, Reply reply) {
              message_box(app, std::move(c), std::move(reply), Buttons::yes_no);
            });
            r.add_plugin("plugin:dialog|confirm", [&app](PluginCall c, Reply reply) {
              message_box(app, std::move(c), std::move(reply), Buttons::ok_cancel);
            });
          }};
}

}  // namespace shell::gtk::plugins
