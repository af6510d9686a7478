// The table of an approval that names the words it was shown, for posts and
// copies alike: each case is the record as stored ("Old words", a draft or an
// approved one), the job it links (none, done with new words, failed), the
// words the approval names (none, or a JSON value), and the reply and the row
// it leaves (status|text|approver|link, with {approver} and {job} for the
// ids the run knows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::testing {

enum class ShownJob { None, Done, Failed };

struct ShownWordsCase {
  std::string name;
  std::string status;  // "draft" or "approved", before the approval
  ShownJob job;
  std::optional<Json> text;  // the body's `text`
  int reply_status;
  std::string row;
  std::string refusal;  // the message of a refused approval
};

// The cases for a record called `record` ("post", "copy") whose done job
// returns `job_words`.
std::vector<ShownWordsCase> shown_words_cases(const std::string& record,
                                              const std::string& job_words);

// A case's row with its marks filled in, as the sqlite3 shell prints it.
std::string shown_words_row(std::string row, int64_t approver, std::optional<int64_t> job);

}  // namespace loomaris::testing
