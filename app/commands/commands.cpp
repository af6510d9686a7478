/*
 * Routes a named command from the page to the code that runs it and turns the outcome into a
 * CommandResult. A name is first checked against the fixed lists, then its arguments are checked
 * for presence and type, and only then does the command run. Calls to the core pass through one
 * more step, which turns a reply outside the 2xx range into a failure text. The shared state comes
 * in through the CommandContext, whose core and sidecar may be empty.
 */
#include "commands/commands.hpp"

#include "api/core_call.hpp"
#include "commands/file_commands.hpp"
#include "commands/path_commands.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "sidecar/sidecar_state.hpp"
#include "text/number_text.hpp"

namespace loomaris::app {

namespace {

const char* const kAppCommands[] = {"api_call", "copy_export_file", "open_export_file",
                                    "open_external_url", "sidecar_status"};
const char* const kDialogCommands[] = {"plugin:dialog|open", "plugin:dialog|save"};
const char* const kPathCommands[] = {"plugin:path|resolve_directory", "plugin:path|resolve",
                                     "plugin:path|normalize",         "plugin:path|join",
                                     "plugin:path|dirname",           "plugin:path|extname",
                                     "plugin:path|basename",          "plugin:path|is_absolute"};

template <size_t N>
bool in(const char* const (&list)[N], const std::string& name) {
  for (const char* n : list) {
    if (name == n) return true;
  }
  return false;
}

CommandResult api_call(CommandContext& context, const std::string& method, const std::string& path,
                       std::optional<Json> body) {
  if (!context.core) return CommandResult::failure("the core is not ready");
  api::CallOutcome outcome = api::call_core(*context.core, method, path, std::move(body));
  // A poisoned lock: the interface sees the first failure's own text once, then the mark.
  if (auto* failure = std::get_if<api::CallFailure>(&outcome)) {
    return CommandResult::failure(std::move(failure->message));
  }
  ApiReply& reply = std::get<ApiReply>(outcome);
  if (reply.status < 200 || reply.status > 299)
    return CommandResult::failure(api_failure_text(reply));
  // Text the core has already written is passed on as it is; the Json body is used only when there
  // is no such text.
  if (reply.has_body_text()) return CommandResult::success_text(std::move(reply.body_text));
  return CommandResult::success(std::move(reply.body));
}

// A value of another type counts as absent and is not converted, so the number 5 for "path" is
// refused just like a missing "path".
std::optional<std::string> text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

CommandResult bad_arg(const std::string& name, const char* key) {
  return CommandResult::failure("invalid args for command " + name + ": `" + key +
                                "` is required and must be text");
}

}  // namespace

// With the body {"error":{"code":"x","message":"m"}} the result is the inner object as JSON text;
// without a string code it is just m. With no string message, a status of 404 gives "API error
// 404".
std::string api_failure_text(const ApiReply& reply) {
  if (reply.body.is_object()) {
    auto e = reply.body.find("error");
    if (e != reply.body.end() && e->is_object()) {
      auto code = e->find("code");
      auto message = e->find("message");
      bool has_message = message != e->end() && message->is_string();
      if (has_message && code != e->end() && code->is_string()) return json::to_compact(*e);
      if (has_message) return message->get<std::string>();
    }
  }
  return "API error " + text::uint_to_text(reply.status);
}

std::optional<std::string> oversized_message_refusal(size_t message_bytes) {
  // The limit is inclusive. The count covers the whole message, with the command name and all
  // arguments, so a request body just under the limit can still be refused here.
  if (message_bytes <= api::kMaxRequestBodyBytes) return std::nullopt;
  return api_failure_text(api::body_too_large_reply());
}

bool is_app_command(const std::string& name) {
  return in(kAppCommands, name);
}
bool is_dialog_command(const std::string& name) {
  return in(kDialogCommands, name);
}
bool is_bridge_command(const std::string& name) {
  return is_app_command(name) || is_dialog_command(name) || in(kPathCommands, name);
}

CommandResult dispatch_command(CommandContext& context, const std::string& name,
                               const Json& raw_args) {
  // Dialog names are known to the bridge but need a window, so here they get the same answer as an
  // unknown name.
  if (!is_bridge_command(name) || is_dialog_command(name)) {
    return CommandResult::failure("command " + name + " not found");
  }
  // Arguments that are not an object become an empty one, so the command then reports its first
  // required argument as missing.
  const Json args = raw_args.is_object() ? raw_args : Json::object();
  if (in(kPathCommands, name)) return run_path_command(context, name, args);

  if (name == "sidecar_status") {
    if (!context.sidecar) {
      return CommandResult::success(
          Json{{"last_error", Json()}, {"restarts", 0}, {"running", false}});
    }
    return CommandResult::success(sidecar::sidecar_status_json(*context.sidecar));
  }
  if (name == "api_call") {
    auto method = text_arg(args, "method");
    if (!method) return bad_arg(name, "method");
    auto path = text_arg(args, "path");
    if (!path) return bad_arg(name, "path");
    std::optional<Json> body;
    auto b = args.find("body");
    // An explicit null means the same as no "body" at all: the core is called without one.
    if (b != args.end() && !b->is_null()) body = *b;
    return api_call(context, *method, *path, std::move(body));
  }
  if (name == "copy_export_file") {
    auto source = text_arg(args, "sourcePath");
    if (!source) return bad_arg(name, "sourcePath");
    auto dest = text_arg(args, "destPath");
    if (!dest) return bad_arg(name, "destPath");
    return copy_export_file(context, *source, *dest);
  }
  if (name == "open_export_file") {
    auto path = text_arg(args, "path");
    if (!path) return bad_arg(name, "path");
    return open_export_file(context, *path);
  }
  // Only open_external_url can get this far, since the other listed names have returned above. A
  // new name in kAppCommands needs its own branch before this line, or it would be run as a link
  // to open.
  auto url = text_arg(args, "url");
  if (!url) return bad_arg(name, "url");
  return open_external_url(context, *url);
}

}  // namespace loomaris::app
