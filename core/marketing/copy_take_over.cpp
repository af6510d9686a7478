#include "marketing/copy_take_over.hpp"

#include "ai/text_job_outcome.hpp"
#include "db/without_waiting.hpp"

namespace loomaris::marketing {

namespace {

Json no_copy_text_error() {
  return {{"code", "engine_error"},
          {"message",
           "the Vodururu Zaze (LMR\u00b7L1) finished without returning any copy text — the copy "
           "is unchanged"}};
}

// A posted copy keeps its words: a job that has ended (or gone) only loses its
// link, and the posting's row is otherwise left exactly as it is.
GenerationReport settle_posted_copy(db::Connection& db, MarketingCopy& copy,
                                    const ai::TextJobOutcome& outcome) {
  using State = ai::TextJobOutcome::State;
  if (outcome.state == State::Pending) return {Json(outcome.status), nullptr};
  db::keep_if_free(db, [&] {
    db.execute("UPDATE marketing_copies SET gen_job_id = NULL WHERE id = ?1", copy.id);
  });
  copy.gen_job_id.reset();
  return {};
}

}  // namespace

GenerationReport copy_take_over(db::Connection& db, MarketingCopy& copy) {
  using State = ai::TextJobOutcome::State;
  if (!copy.gen_job_id) return {};
  const ai::TextJobOutcome outcome = ai::read_text_job_outcome(db, *copy.gen_job_id);
  if (copy.posted()) return settle_posted_copy(db, copy, outcome);
  switch (outcome.state) {
    case State::Gone:
      db::keep_if_free(db, [&] {
        db.execute(
            "UPDATE marketing_copies SET gen_job_id = NULL, updated_at = datetime('now') "
            "WHERE id = ?1",
            copy.id);
      });
      copy.gen_job_id.reset();
      return {};
    case State::Words:
      db::keep_if_free(db, [&] {
        db.execute(
            "UPDATE marketing_copies SET text = ?1, status = 'draft', approved_by_user_id = NULL, "
            "approved_at = NULL, gen_job_id = NULL, updated_at = datetime('now') WHERE id = ?2",
            outcome.words, copy.id);
      });
      copy.text = outcome.words;
      copy.status = kCopyDraft;
      copy.approved_by_user_id.reset();
      copy.approved_at.reset();
      copy.gen_job_id.reset();
      return {};
    case State::NoWords:
      return {"failed", no_copy_text_error()};
    case State::Failed:
      return {"failed", outcome.error};
    case State::Pending:
      break;
  }
  return {Json(outcome.status), nullptr};
}

MarketingCopy copy_for_change(db::Connection& db, MarketingCopy copy) {
  copy_take_over(db, copy);
  return copy;
}

}  // namespace loomaris::marketing
