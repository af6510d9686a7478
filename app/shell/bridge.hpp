// The command bridge between the page and the program.
//
// The page sees one global object, `window.__LOOMARIS__`:
//   invoke(name, args) -> Promise: resolves with the command's result (any
//     JSON value) or rejects with the error text (a string).
//   convertFileSrc(path) -> the URL under which the page may show a file
//     directly inside the workspace's generations folder.
// Underneath, invoke posts {name, args} to the script message handler
// "loomaris" (a handler with reply). Callable names: api_call,
// copy_export_file, open_export_file, open_external_url, sidecar_status,
// plugin:dialog|open, plugin:dialog|save, plugin:path|resolve_directory,
// plugin:path|resolve, plugin:path|normalize, plugin:path|join,
// plugin:path|dirname, plugin:path|extname, plugin:path|basename,
// plugin:path|is_absolute. Any other name is refused.
//
// Arguments of the shell's commands:
//   plugin:dialog|open {options: {title?, defaultPath?, filters?: [{name,
//     extensions: [..]}], multiple?, directory?}} -> path, [paths] or null
//   plugin:dialog|save {options: {title?, defaultPath?, filters?}} -> path or null
//   plugin:path|resolve_directory {directory: "appData" | "download" |
//     "document" | "desktop" | "picture" | "home" | "temp", path?} -> path
//   plugin:path|resolve / join {paths: [..]}; normalize / dirname / extname
//     (without the dot) / is_absolute {path}; basename {path, ext?}
#pragma once

#include <webkit2/webkit2.h>

#include "commands/commands.hpp"

namespace loomaris::app {

// Registers the handler and the page's global object on `manager`. The
// context must outlive the web view.
void install_command_bridge(WebKitUserContentManager* manager, CommandContext* context,
                            GtkWindow* parent);

}  // namespace loomaris::app
