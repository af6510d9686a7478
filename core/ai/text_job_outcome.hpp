// What a text generation job has left for the record that waits on it (a
// social post, a marketing copy). Both take a finished job's words over the
// same way; only where the words go and the wording of "no words" differ, so
// the reading of the job lives here once.
#pragma once

#include <cstdint>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::ai {

struct TextJobOutcome {
  enum class State {
    Gone,     // no job row with that id any more
    Words,    // done, with a result `text` that is not blank
    NoWords,  // done, without usable text
    Failed,   // failed
    Pending,  // any other status: queued, running, cancelled…
  };
  State state = State::Gone;
  std::string words;   // Words: the text as the engine sent it (not trimmed)
  Json error;          // Failed: the result's `error`, or default_engine_error()
  std::string status;  // the job's status word (empty when Gone)
  Json payload;        // the job's payload (its `purpose`, for instance)
};

// {"code": "engine_error", "message": "the generation job failed without an error message"}
Json default_engine_error();

// Reads job `job_id` and classifies what it holds; writes nothing.
TextJobOutcome read_text_job_outcome(db::Connection& db, int64_t job_id);

}  // namespace loomaris::ai
