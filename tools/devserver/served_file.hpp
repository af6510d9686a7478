// Which file of the interface folder a request path names. The server hands
// out nothing else: not the workspace's database, not a file of the system,
// not one that a link inside the folder points to elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::devserver {

// The request path (the target before its "?") decoded once: "%" and two
// hexadecimal digits are the byte they name. None when a "%" is not followed
// by two hexadecimal digits.
std::optional<std::string> decode_request_path(std::string_view path);

// The file below `dist` that the request path names, links resolved, or none.
// "/" is "/index.html". The decoded path is split on "/" and every part must
// be a plain name: not empty (so no "//" and no trailing "/"), not "." or
// "..", without a backslash, a NUL or a ":" (a drive). The file it names must
// be a regular file that lies below `dist` once links are resolved in both.
std::optional<std::filesystem::path> served_file(const std::filesystem::path& dist,
                                                 std::string_view request_path);

// The whole content of a file that served_file named, opened without
// following a link put in its place since; none when it cannot be read.
std::optional<std::string> read_served_file(const std::filesystem::path& file);

}  // namespace loomaris::devserver
