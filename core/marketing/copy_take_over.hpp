// The take-over of a copy's linked text job: the job worker writes only the
// jobs table, so a finished job's words reach the copy the first time the copy
// is shown or changed after the job finished. Where they go:
//   done with words       the text; back to "draft", approval cleared; link cleared
//   job row gone          link cleared
//   done without words    nothing; link kept; shown "failed"
//   failed                nothing; link kept; the job's error
//   queued, running …     nothing; the job's status shown
// A posted copy is the record of what went out: its words are never replaced,
// and a job that has ended (or gone) only loses its link.
//
// Every change to a copy (approve, send back, edit, mark posted, attach a
// picture, generate) reads its copy through copy_for_change, so that it
// decides on, writes over and answers with the row as the take-over leaves it;
// an approval is refused when the words it names are not the row's
// (ai/shown_words.hpp), the take-over kept.
#pragma once

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "marketing/records.hpp"

namespace loomaris::marketing {

// What the copy view says of the linked job: its state (null, "failed" or the
// job's status word) and its error (null unless failed).
struct GenerationReport {
  Json state = nullptr;
  Json error = nullptr;
};

// Runs the take-over for a copy that links a job (none without one): `copy`
// takes what the table above says, and so does its row when the write lock is
// free now; while another program holds it a later showing keeps it
// (db/without_waiting.hpp). The copy keeps the updated_at it was read with.
GenerationReport copy_take_over(db::Connection& db, MarketingCopy& copy);

// The copy as a change must see it: the take-over run and its row written in
// the change's write transaction (the router's, which holds the write lock, so
// the take-over is always kept). Answers the copy as its row now stands.
MarketingCopy copy_for_change(db::Connection& db, MarketingCopy copy);

}  // namespace loomaris::marketing
