// The take-over of a post's generation job: the job worker writes only the jobs
// table, so a finished job's words reach the post the first time the post is
// shown after the job finished. Where they go:
//   done with words, purpose "idea"     the idea; link cleared; status kept
//   done with words, any other purpose  the text; back to "draft", approval
//                                       and date to go out cleared; link cleared
//   the post is already posted          nothing of the record; link cleared
//   done without words                  nothing; link kept; shown "failed"
//   failed                              nothing; link kept; the job's error
//   queued, running, cancelled …        nothing; the job's status shown
//   job row gone                        link cleared
// A posted post is the record of what went out: words arriving after it went
// out never rewrite it or send it back to draft.
//
// Every change to a post (approve, reject, edit, schedule, mark posted,
// generate) reads its post through post_for_change, so that it decides on,
// writes over and answers with the row as the take-over leaves it: a change
// never acts on words the row is about to lose, nor is undone by its own reply;
// an approval is refused when the words it names are not the row's
// (ai/shown_words.hpp), the take-over kept.
#pragma once

#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "social/posts.hpp"

namespace loomaris::social {

// What a post view shows of its generation job.
struct GenerationState {
  std::optional<std::string> gen_state;  // "failed", the job's status word, or none
  Json gen_error;                        // null unless failed
};

// Runs the take-over for a post that links a job (a post without one gets
// none): `post` takes what the table above says (a written post its change
// time too), and so does its row, when the write lock is free now; while another
// program holds it, a later showing keeps it (db/without_waiting.hpp).
GenerationState post_take_over(db::Connection& db, SocialPost& post);

// The post as a change must see it: the take-over run and its row written in
// the change's write transaction (the router's, which holds the write lock,
// so the take-over is always kept). Answers the post as its row now stands.
SocialPost post_for_change(db::Connection& db, SocialPost post);

}  // namespace loomaris::social
