// The commands that the interface in the web view may call, behind one
// dispatch_command that needs no window (the shell runs the dialogs itself).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "sidecar/sidecar_state.hpp"

namespace loomaris::app {

struct CommandResult {
  bool ok = true;
  Json value;              // the result when ok, unless value_text holds it
  std::string value_text;  // the result as canonical JSON text, when the core wrote it so
  std::string error;       // the error text otherwise

  static CommandResult success(Json v) { return {true, std::move(v), {}, {}}; }
  static CommandResult success_text(std::string canonical_json) {
    return {true, Json(), std::move(canonical_json), {}};
  }
  static CommandResult failure(std::string text) { return {false, Json(), {}, std::move(text)}; }
};

// Hands a file or a link to the desktop's default handler. Returns the
// system's error text when it could not be started.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual std::optional<std::string> open_file(const std::string& path) = 0;
  virtual std::optional<std::string> open_url(const std::string& url) = 0;
};

struct CommandContext {
  // Resolves the workspace folder as the set-up hook does; throws with the reason.
  std::function<std::filesystem::path()> resolve_workspace;
  std::shared_ptr<SharedCore> core;
  std::shared_ptr<sidecar::SidecarState> sidecar;
  std::shared_ptr<Launcher> launcher;
};

// The refusal of a path argument holding a NUL, which the file system would
// take for a shorter path than every check read (open_export_file words its
// own: "that file path cannot be opened safely").
inline constexpr const char* kPathHoldsNul = "a file path cannot hold a NUL character";

// The failure text of a non-2xx reply: the error object as compact JSON when
// its code and message are strings, else its message, else "API error {status}".
std::string api_failure_text(const ApiReply& reply);

// The program's own five commands.
// The bridge's answer to a command message of `message_bytes` bytes (its JSON
// text as the page sent it) that is longer than a request may be: the same
// refusal the other hosts give, asked before the message is read as JSON.
std::optional<std::string> oversized_message_refusal(size_t message_bytes);

bool is_app_command(const std::string& name);
// The shell's dialog commands (run by the shell, on the window).
bool is_dialog_command(const std::string& name);
// Everything the page may call: the five, the two dialogs and the path commands.
bool is_bridge_command(const std::string& name);

// Runs one command other than the dialogs. `args` is the JSON object of named
// arguments; a missing or ill-typed required argument is refused before the
// command runs. `api_call` blocks until it holds the core lock.
CommandResult dispatch_command(CommandContext& context, const std::string& name, const Json& args);

}  // namespace loomaris::app
