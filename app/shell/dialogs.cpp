/*
 * Builds a native file chooser from the page's JSON options and answers through `done` once the
 * user responds. run_dialog_command returns as soon as the dialog is shown. A heap-allocated
 * DialogRun carries the dialog and the callback to on_response, which turns the choice into JSON,
 * releases both and calls `done` last. Options that are missing or of the wrong type count as
 * empty text or false, so they do not fail the command.
 */
#include "shell/dialogs.hpp"

#include <filesystem>

#include "text/unicode.hpp"

namespace loomaris::app {

namespace {

// Owned by the pending dialog: created just before it is shown and deleted in on_response.
struct DialogRun {
  GtkFileChooserNative* dialog;
  bool multiple;
  std::function<void(CommandResult)> done;
};

std::string text_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool bool_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const Json& options) {
  auto it = options.find("filters");
  if (it == options.end() || !it->is_array()) return;
  for (const Json& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_option(f, "name").c_str());
    auto exts = f.find("extensions");
    if (exts != f.end() && exts->is_array()) {
      for (const Json& e : *exts) {
        if (!e.is_string()) continue;
        std::string ext = e.get<std::string>();
        // GTK matches these patterns case-sensitively, so each extension is added twice: "Png"
        // gives "*.png" and "*.PNG".
        gtk_file_filter_add_pattern(filter, ("*." + text::ascii_lower(ext)).c_str());
        gtk_file_filter_add_pattern(filter, ("*." + text::ascii_upper(ext)).c_str());
      }
    }
    // The chooser takes over the filter's floating reference, so there is no unref here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* run = static_cast<DialogRun*>(data);
  Json value;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    // With `multiple` the result is an array even for a single file; otherwise it is a plain
    // string.
    if (run->multiple) {
      value = Json::array();
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* n = names; n; n = n->next) {
        value.push_back(static_cast<char*>(n->data));
        g_free(n->data);
      }
      g_slist_free(names);
    } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
      value = name;
      g_free(name);
    }
  }
  // The callback is moved out first because it lives in `run`, which is deleted before the call.
  // By the time `done` runs, nothing of this dialog is left to clean up.
  auto done = std::move(run->done);
  g_object_unref(run->dialog);
  delete run;
  done(CommandResult::success(std::move(value)));
}

}  // namespace

void run_dialog_command(GtkWindow* parent, const std::string& name, const Json& args,
                        std::function<void(CommandResult)> done) {
  Json options =
      args.contains("options") && args["options"].is_object() ? args["options"] : Json::object();
  bool save = name == "plugin:dialog|save";
  // A save dialog ignores `directory` and `multiple`, since it yields one file name.
  bool directory = !save && bool_option(options, "directory");
  bool multiple = !save && bool_option(options, "multiple");
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_option(options, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), parent, action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options);

  std::string default_path = text_option(options, "defaultPath");
  if (!default_path.empty()) {
    std::filesystem::path p(default_path);
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined counts as not a
    // directory and is split below.
    if (std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
    } else {
      if (p.has_parent_path())
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      // For saving, "/home/a/x.png" opens /home/a with "x.png" filled in, whether or not the file
      // exists. For opening, a file is preselected only if it exists.
      if (save) {
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
      } else if (std::filesystem::exists(p, ec)) {
        gtk_file_chooser_set_filename(chooser, default_path.c_str());
      }
    }
  }
  auto* run = new DialogRun{dialog, multiple, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace loomaris::app
