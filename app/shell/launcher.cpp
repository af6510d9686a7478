/*
 * Hands files and links to GIO and turns its GError results into optional text: none means the
 * launch succeeded, text says why it failed.
 */
#include "shell/launcher.hpp"

#include <gio/gio.h>

namespace loomaris::app {

namespace {

std::optional<std::string> launch(const char* uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return std::nullopt;
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

}  // namespace

std::optional<std::string> GioLauncher::open_file(const std::string& path) {
  GError* error = nullptr;
  // Only absolute paths convert; a relative one ends here with an error text and nothing is
  // launched.
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    std::string text = error ? error->message : "not an absolute path";
    g_clear_error(&error);
    return text;
  }
  auto outcome = launch(uri);
  g_free(uri);
  return outcome;
}

std::optional<std::string> GioLauncher::open_url(const std::string& url) {
  return launch(url.c_str());
}

}  // namespace loomaris::app
