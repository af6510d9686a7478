/*
 * Builds the window around a web view and answers the page's requests from two sources: embedded
 * files under kAppScheme and workspace files under kAssetScheme. create_main_window registers the
 * schemes, bridge and signal handlers before it loads the first page, since that load already
 * needs them. One WindowData is shared by the asset handler, the load handler and the exit path.
 * Closing the window and finishing the self-test both end in run_exit, which acts only once.
 */
#include "shell/window.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "commands/asset_scope.hpp"
#include "setup/app_paths.hpp"
#include "shell/bridge.hpp"
#include "shell/embedded_files.hpp"

namespace loomaris::app {

namespace {

struct WindowData {
  CommandContext* context;
  WindowOptions options;
  void (*on_exit)(gpointer);
  gpointer exit_data;
  bool exited = false;
  bool self_test_started = false;
};

// Answers a request from memory without copying the bytes again. The string moves to the heap
// because WebKit may read the stream after this function returns; the GBytes free function deletes
// it with the last reference.
void finish_with_bytes(WebKitURISchemeRequest* request, std::string bytes,
                       const std::string& type) {
  auto* owned = new std::string(std::move(bytes));
  GBytes* gbytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(gbytes)),
                                   type.c_str());
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_app_file(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedFile* file = find_embedded_file(path ? path : "/");
  std::optional<std::string> bytes = file ? decompress_embedded_file(*file) : std::nullopt;
  if (!bytes) return finish_not_found(request);
  // The type comes from the matched entry, not from the request, so "/" is served with the type of
  // "/index.html".
  finish_with_bytes(request, std::move(*bytes), media_type_for(file->path));
}

void serve_generation_file(WebKitURISchemeRequest* request, gpointer user) {
  auto* data = static_cast<WindowData*>(user);
  const char* raw = webkit_uri_scheme_request_get_path(request);
  // Decoding comes before the scope check, so that check sees the same name that will be looked
  // up: "a%20b.png" becomes "a b.png". A path that cannot be decoded is passed on as an empty one.
  char* decoded = raw ? g_uri_unescape_string(raw, nullptr) : nullptr;
  std::string requested = decoded ? decoded : "";
  g_free(decoded);
  auto file = generation_file_in_scope(data->options.workspace_dir, requested);
  if (!file) return finish_not_found(request);
  std::ifstream in(*file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened sets the fail bit without end-of-file and is answered as not
  // found. An empty file is served as zero bytes.
  if (!in && !in.eof()) return finish_not_found(request);
  finish_with_bytes(request, std::move(bytes), media_type_for(file->string()));
}

// Only our own pages may be shown; every other address is refused (the page
// opens links through open_external_url).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves the response decision to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // New windows are refused before the scheme is looked at, so our own addresses cannot open one
  // either.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  char* scheme = uri ? g_uri_parse_scheme(uri) : nullptr;
  // Only kAppScheme passes. The page can load files under kAssetScheme but cannot navigate to
  // them, and a missing address counts as foreign.
  bool ours = scheme && g_strcmp0(scheme, kAppScheme) == 0;
  g_free(scheme);
  if (ours) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void run_exit(WindowData* data) {
  if (data->exited) return;
  // Set before the callback, so that a callback which destroys the window does not enter here a
  // second time.
  data->exited = true;
  if (data->on_exit) data->on_exit(data->exit_data);
  gtk_main_quit();
}

// `settle` turns a rejected promise into a value, so a failing command does not stop the script.
// It shows as "ok": false in the printed JSON, and the exit code tells only whether the script ran
// to its end.
constexpr const char* kSelfTestScript = R"JS(
const bridge = window.__LOOMARIS__;
const settle = (p) => p.then((v) => ({ ok: true, value: v }), (e) => ({ ok: false, error: e }));
const api = await settle(bridge.invoke("api_call", { method: "GET", path: "/api/v1/meta" }));
const status = await settle(bridge.invoke("sidecar_status", {}));
const refused = await settle(bridge.invoke("plugin:dialog|message", { message: "x" }));
// How many self-tests this profile has seen before: proves local storage lasts.
const storage = localStorage.getItem("loomaris.self-test-runs");
localStorage.setItem("loomaris.self-test-runs", String(Number(storage || 0) + 1));
return JSON.stringify({ api, status, refused, storage, title: document.title });
)JS";

void on_self_test_done(GObject* view, GAsyncResult* result, gpointer user) {
  auto* data = static_cast<WindowData*>(user);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  int code = 1;
  if (value) {
    char* text = jsc_value_to_string(value);
    std::printf("self-test: %s\n", text);
    code = 0;
    g_free(text);
    g_object_unref(value);
  } else {
    std::printf("self-test failed: %s\n", error ? error->message : "no result");
    g_clear_error(&error);
  }
  std::fflush(stdout);
  run_exit(data);
  // gtk_main_quit carries no exit code, so a failed run ends the process here, after on_exit has
  // run. _Exit skips the normal exit handlers, which is why stdout is flushed above.
  if (code != 0) std::_Exit(code);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer user) {
  auto* data = static_cast<WindowData*>(user);
  // Every completed load arrives here, a reload included; the flag lets only the first one start
  // the test.
  if (event != WEBKIT_LOAD_FINISHED || !data->options.self_test || data->self_test_started) return;
  data->self_test_started = true;
  // The script runs as the body of an async function, which is what permits its top-level `await`
  // and `return`.
  webkit_web_view_call_async_javascript_function(view, kSelfTestScript, -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_self_test_done, data);
}

}  // namespace

GtkWidget* create_main_window(CommandContext* context, const WindowOptions& options,
                              void (*on_exit)(gpointer), gpointer exit_data) {
  // The default web context keeps this pointer for the asset handler beyond the window's life, so
  // the data is not deleted with the window.
  auto* data = new WindowData{context, options, on_exit, exit_data};

  WebKitWebContext* web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(web_context, kAppScheme, serve_app_file, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(web_context, kAssetScheme, serve_generation_file, data,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // The two schemes are different origins. CORS-enabled lets the page make cross-origin requests
  // to them, and secure keeps WebKit from treating them as insecure content.
  for (const char* scheme : {kAppScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kProductName);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_command_bridge(content, context, GTK_WINDOW(window));
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, nullptr));
  // The view holds its own reference to the manager from here on.
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), data);

  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer user) {
                     run_exit(static_cast<WindowData*>(user));
                   }),
                   data);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "loomaris://app/index.html");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  return window;
}

}  // namespace loomaris::app
