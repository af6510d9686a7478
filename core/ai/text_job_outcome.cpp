/*
 * Reads one job row and sorts it by status, then by what its result holds, into a single outcome.
 * The status and payload are filled in for every job found, whatever the state.
 */
#include "ai/text_job_outcome.hpp"

#include "ai/jobs.hpp"
#include "text/unicode.hpp"

namespace loomaris::ai {

Json default_engine_error() {
  return job_error("engine_error", "the generation job failed without an error message");
}

TextJobOutcome read_text_job_outcome(db::Connection& db, int64_t job_id) {
  TextJobOutcome outcome;
  std::optional<Job> job = get_job(db, job_id);
  // The outcome still has its initial state here, which is Gone.
  if (!job) return outcome;
  outcome.status = job->status;
  outcome.payload = job->payload;
  // A result that is not an object counts as no result, so the lookups below need only a null
  // check.
  const Json* result = job->result && job->result->is_object() ? &*job->result : nullptr;
  if (job->status == kJobDone) {
    const Json* text = result != nullptr && result->contains("text") ? &(*result)["text"] : nullptr;
    if (text != nullptr && text->is_string() && !text::is_blank(text->get<std::string>())) {
      outcome.state = TextJobOutcome::State::Words;
      outcome.words = text->get<std::string>();
    } else {
      outcome.state = TextJobOutcome::State::NoWords;
    }
  } else if (job->status == kJobFailed) {
    outcome.state = TextJobOutcome::State::Failed;
    // The stored error is passed on as it is, whatever its JSON type; the default stands in only
    // when the key is absent.
    outcome.error = result != nullptr && result->contains("error") ? (*result)["error"]
                                                                   : default_engine_error();
  } else {
    outcome.state = TextJobOutcome::State::Pending;
  }
  return outcome;
}

}  // namespace loomaris::ai
