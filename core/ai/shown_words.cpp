/*
 * Guards an approval by comparing the words the caller saw with the words now stored. The body's
 * text is read first, then checked against the record's words before and after the take-over.
 */
#include "ai/shown_words.hpp"

namespace loomaris::ai {

std::optional<std::string> shown_words(const std::optional<Json>& body) {
  if (!body || !body->is_object()) return std::nullopt;
  auto text = body->find("text");
  if (text == body->end()) return std::nullopt;
  if (!text->is_string()) throw validation_refusal("field 'text' must be a string");
  return text->get<std::string>();
}

CoreError new_words_refusal(std::string_view record) {
  return CoreError::conflict("new words came from the Vodururu Zaze (LMR\u00b7L1) since this " +
                             std::string(record) +
                             " was shown — read them first: they wait as a draft");
}

void require_shown_words(std::string_view record, const WordsTaken& words,
                         const std::optional<std::string>& shown) {
  // With shown "A" and now "A" the approval passes, even if the take-over brought "A" in; without
  // shown words, only an unchanged record passes.
  if (shown ? *shown == words.now : !words.came_in()) return;
  if (words.came_in()) throw new_words_refusal(record);
  throw CoreError::conflict("the words of this " + std::string(record) +
                            " changed since it was shown — read them first");
}

}  // namespace loomaris::ai
