/*
 * Connects the page's script to the command dispatcher through WebKit's script messages with
 * replies. An injected script gives the page an invoke function; each call arrives as a message,
 * is checked for size and shape, and is answered through its reply object. Most commands run at
 * once on the main loop, dialogs answer from a callback, and calls to the core run on a thread of
 * their own. WebKit and JavaScript objects are used only on the main loop, so that thread hands
 * its result back through an idle callback.
 */
#include "shell/bridge.hpp"

#include <cstring>
#include <thread>

#include "commands/asset_scope.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "shell/dialogs.hpp"

namespace loomaris::app {

namespace {

// The same name appears in the signal detail in install_command_bridge and in messageHandlers in
// the script; all three must match or no message arrives.
constexpr const char* kHandlerName = "loomaris";

// The page's side of the bridge; errors arrive as their text alone.
constexpr const char* kBridgeScript = R"JS(
(() => {
  const handler = window.webkit.messageHandlers.loomaris;
  const invoke = (name, args) =>
    handler.postMessage({ name, args: args === undefined ? {} : args }).catch((e) => {
      throw typeof e === "string" ? e : (e && e.message !== undefined ? e.message : String(e));
    });
  const convertFileSrc = (path) => "loomaris-asset://localhost" + encodeURI(path).replace(/[?#]/g, encodeURIComponent);
  Object.defineProperty(window, "__LOOMARIS__", {
    value: Object.freeze({ invoke, convertFileSrc }),
    writable: false,
    configurable: false,
  });
})();
)JS";

// Both pointers are borrowed and must stay valid as long as messages can arrive.
struct Bridge {
  CommandContext* context;
  GtkWindow* parent;
};

// Holds one reference each on reply and js, taken in on_message and given back in deliver_pending,
// which also deletes the struct.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  CommandResult result;
};

void send_reply(WebKitScriptMessageReply* reply, JSCContext* js, const CommandResult& result) {
  if (result.ok) {
    std::string text =
        result.value_text.empty() ? json::to_compact(result.value) : result.value_text;
    // The value is created in the page's own context, which is why js must be kept alive until a
    // late reply is sent.
    JSCValue* value = jsc_value_new_from_json(js, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, result.error.c_str());
  }
}

gboolean deliver_pending(gpointer data) {
  auto* p = static_cast<PendingReply*>(data);
  send_reply(p->reply, p->js, p->result);
  webkit_script_message_reply_unref(p->reply);
  g_object_unref(p->js);
  delete p;
  // Removing the source makes this run just once; a second run would use the freed struct.
  return G_SOURCE_REMOVE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user) {
  auto* bridge = static_cast<Bridge*>(user);
  JSCContext* js = jsc_value_get_context(message);
  char* raw = jsc_value_to_json(message, 0);
  if (raw) {
    if (std::optional<std::string> refusal = oversized_message_refusal(std::strlen(raw))) {
      g_free(raw);
      webkit_script_message_reply_return_error_message(reply, refusal->c_str());
      return TRUE;
    }
  }
  // raw is null when the message has no JSON form; it then takes the same refusal as text that
  // does not parse.
  std::optional<Json> parsed = raw ? json::try_parse_strict(raw) : std::nullopt;
  g_free(raw);
  if (!parsed || !parsed->is_object() || !(*parsed)["name"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "a command needs a name");
    return TRUE;
  }
  std::string name = (*parsed)["name"].get<std::string>();
  Json args = parsed->contains("args") ? (*parsed)["args"] : Json::object();
  if (!args.is_object()) args = Json::object();

  if (!is_bridge_command(name)) {
    webkit_script_message_reply_return_error_message(reply,
                                                     ("command " + name + " not found").c_str());
    return TRUE;
  }
  if (is_dialog_command(name)) {
    // The answer may come after this handler has returned, so both objects are referenced first.
    // The callback releases them, so it must run exactly once.
    webkit_script_message_reply_ref(reply);
    g_object_ref(js);
    run_dialog_command(bridge->parent, name, args, [reply, js](CommandResult result) {
      send_reply(reply, js, result);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
    return TRUE;
  }
  if (name == "api_call") {
    // The core lock may be held by a background thread: wait for it off the
    // main loop so the window stays responsive.
    auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                     JSC_CONTEXT(g_object_ref(js)), CommandResult{}};
    // The thread takes the context pointer and its own copies of name and args, so it does not
    // depend on the Bridge or on this stack frame.
    CommandContext* context = bridge->context;
    std::thread([pending, context, name, args] {
      pending->result = dispatch_command(*context, name, args);
      g_idle_add(deliver_pending, pending);
    }).detach();
    return TRUE;
  }
  // The remaining commands run on the main loop, and the window waits until they return.
  send_reply(reply, js, dispatch_command(*bridge->context, name, args));
  return TRUE;
}

}  // namespace

void install_command_bridge(WebKitUserContentManager* manager, CommandContext* context,
                            GtkWindow* parent) {
  auto* bridge = new Bridge{context, parent};
  // The connection owns the Bridge: the destroy callback deletes it when the handler is
  // disconnected, for instance when the manager goes away.
  g_signal_connect_data(
      manager, "script-message-with-reply-received::loomaris", G_CALLBACK(on_message), bridge,
      [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); }, GConnectFlags(0));
  // Registered after the signal is connected, so no message can arrive before there is a handler
  // for it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                         nullptr);
  // Injected at document start, so invoke exists before the page's own scripts run, and only in
  // the top frame, so embedded frames do not get it.
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace loomaris::app
