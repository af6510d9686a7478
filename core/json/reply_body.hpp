// A reply's body as the hosts send it: canonical compact JSON text, whether
// the handler wrote it straight to bytes or built a tree.
#pragma once

#include <string>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"

namespace loomaris::json {

// Appends the body's canonical compact text.
void append_body_text(std::string& out, const ApiReply& reply);
std::string body_text(const ApiReply& reply);
// The body as a tree, read back from its text when the handler wrote text.
Json body_tree(const ApiReply& reply);

}  // namespace loomaris::json
