// An approval names what it approves: the words the screen showed go with it
// (the body's `text`). The move takes a finished job's words over first, so
// words the engine sent after the screen read the record are in the row by
// the time they are compared; they refuse the approval (409) and wait as a
// draft to be read. The take-over stays stored whatever the answer: the
// router keeps what a refused request wrote, and a refusal writes nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/core_error.hpp"
#include "base/json_value.hpp"

namespace loomaris::ai {

// The words an approval names: the body's `text`, none when the body is not
// an object or has no `text`. Refuses 400 "field 'text' must be a string".
std::optional<std::string> shown_words(const std::optional<Json>& body);

// The record's words before and after the move's take-over.
struct WordsTaken {
  std::string read;  // as stored when the move began
  std::string now;   // after the take-over
  bool came_in() const { return read != now; }
};

// Refuses an approval of the record ("post", "copy") whose words are not the
// ones shown: with `shown`, when they differ from the words now held; without,
// when the take-over brought new words. Conflict "new words came from the
// Vodururu Zaze (LMR·L1) since this {record} was shown — read them first: they
// wait as a draft" when the take-over brought them, else "the words of this
// {record} changed since it was shown — read them first".
void require_shown_words(std::string_view record, const WordsTaken& words,
                         const std::optional<std::string>& shown);

// The conflict above for new words from the engine, for a move other than
// approval (marking posted) that the take-over sent back to draft.
CoreError new_words_refusal(std::string_view record);

}  // namespace loomaris::ai
