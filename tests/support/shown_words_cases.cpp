/*
 * Builds a table of approval cases whose names, words and refusals follow from the kind of record
 * and its job's words, and turns a case's expected row into the text to compare with a query's
 * output. The rows keep marks for ids known only during a run, so shown_words_row must fill them
 * in before a comparison.
 */
#include "support/shown_words_cases.hpp"

#include <utility>

namespace loomaris::testing {

std::vector<ShownWordsCase> shown_words_cases(const std::string& record,
                                              const std::string& job_words) {
  const std::string new_words =
      "conflict: new words came from the Vodururu Zaze (LMR·L1) since this " + record +
      " was shown — read them first: they wait as a draft";
  const std::string changed =
      "conflict: the words of this " + record + " changed since it was shown — read them first";
  // The row left when the job's words get in first: they replace the old words, the job link is
  // cleared and the record is a draft, even where it began approved. With "New" as job_words it
  // reads "draft|New|NULL|NULL".
  const std::string taken = "draft|" + job_words + "|NULL|NULL";
  using J = ShownJob;
  // The last case keeps both "Old words" and its job link: a value of the wrong type is refused
  // before the job's words are taken over.
  return {
      {"no job, no words named", "draft", J::None, std::nullopt, 200,
       "approved|Old words|{approver}|NULL", ""},
      {"no job, its words named", "draft", J::None, Json("Old words"), 200,
       "approved|Old words|{approver}|NULL", ""},
      {"no job, other words named", "draft", J::None, Json("Eid Mubarak — the new line is in."),
       409, "draft|Old words|NULL|NULL", changed},
      {"new words, none named", "draft", J::Done, std::nullopt, 409, taken, new_words},
      {"new words, the old ones named", "draft", J::Done, Json("Old words"), 409, taken, new_words},
      {"an approved " + record + "'s new words, the old ones named", "approved", J::Done,
       Json("Old words"), 409, taken, new_words},
      {"new words, the new ones named", "draft", J::Done, Json(job_words), 200,
       "approved|" + job_words + "|{approver}|NULL", ""},
      {"a failed job, none named", "draft", J::Failed, std::nullopt, 200,
       "approved|Old words|{approver}|{job}", ""},
      {"a failed job, its words named", "draft", J::Failed, Json("Old words"), 200,
       "approved|Old words|{approver}|{job}", ""},
      {"approved twice, its words named", "approved", J::None, Json("Old words"), 409,
       "approved|Old words|1|NULL", "conflict: this " + record + " is already approved"},
      {"words that are not text", "draft", J::Done, Json(42), 400, "draft|Old words|NULL|{job}",
       "field 'text' must be a string"},
  };
}

std::string shown_words_row(std::string row, int64_t approver, std::optional<int64_t> job) {
  for (auto [mark, value] : {std::pair{std::string("{approver}"), approver},
                             std::pair{std::string("{job}"), job.value_or(0)}}) {
    // One replacement per mark is enough, as a row in the table holds each mark at most once.
    if (auto at = row.find(mark); at != std::string::npos) {
      row.replace(at, mark.size(), std::to_string(value));
    }
  }
  // The shell ends a printed row with a newline.
  return row + "\n";
}

}  // namespace loomaris::testing
