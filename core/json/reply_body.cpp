/*
 * A reply that holds text has it copied unparsed by the two text functions, and its tree is
 * ignored; only body_tree parses that text.
 */
#include "json/reply_body.hpp"

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"

namespace loomaris::json {

void append_body_text(std::string& out, const ApiReply& reply) {
  if (reply.has_body_text()) {
    out += reply.body_text;
  } else {
    append_compact(out, reply.body);
  }
}

std::string body_text(const ApiReply& reply) {
  if (reply.has_body_text()) return reply.body_text;
  return to_compact(reply.body);
}

Json body_tree(const ApiReply& reply) {
  if (reply.has_body_text()) return parse_strict(reply.body_text);
  return reply.body;
}

}  // namespace loomaris::json
