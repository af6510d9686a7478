// How a text job's state reads for the post or copy waiting on it.
#include <gtest/gtest.h>

#include "ai/jobs.hpp"
#include "ai/text_job_outcome.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

using State = TextJobOutcome::State;

struct OutcomeCase {
  const char* name;
  const char* status;  // nullptr: stays queued
  std::optional<Json> result;
  State state;
  std::string words;
  Json error;
};

TEST(TextJobOutcome, ClassifiesEveryJobState) {
  const Json engine_error = default_engine_error();
  // Words are returned untrimmed, yet count as none when they are nothing but blanks, the
  // ideographic space U+3000 included. A failed job hands on its error whatever the type, object
  // or string; only when there is none does the default engine error step in.
  const std::vector<OutcomeCase> cases = {
      {"done with words", "done", Json{{"text", "  Eid greetings\n"}}, State::Words,
       "  Eid greetings\n", nullptr},
      {"done with blank words", "done", Json{{"text", " \t\u3000"}}, State::NoWords, "", nullptr},
      {"done with words not a string", "done", Json{{"text", 42}}, State::NoWords, "", nullptr},
      {"done without a result", "done", std::nullopt, State::NoWords, "", nullptr},
      {"failed with its error", "failed", Json{{"error", {{"code", "oom"}, {"message", "x"}}}},
       State::Failed, "", Json{{"code", "oom"}, {"message", "x"}}},
      {"failed with a text error", "failed", Json{{"error", "broke"}}, State::Failed, "",
       Json("broke")},
      {"failed without a result", "failed", std::nullopt, State::Failed, "", engine_error},
      {"failed with a result without error", "failed", Json{{"other", 1}}, State::Failed, "",
       engine_error},
      {"queued", nullptr, std::nullopt, State::Pending, "", nullptr},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new workspace for each case, so no job of an earlier row can be read.
    testing::TestWorkspace ws;
    const int64_t id = enqueue_job(ws.core().db, "copy", kCoreLanguage, Json{{"purpose", "text"}});
    // Skipped for the queued row, which leaves the job as enqueue_job made it and must read as
    // Pending.
    if (c.status != nullptr) set_job_status(ws.core().db, id, c.status, c.result);
    const TextJobOutcome outcome = read_text_job_outcome(ws.core().db, id);
    EXPECT_EQ(outcome.state, c.state);
    EXPECT_EQ(outcome.words, c.words);
    EXPECT_EQ(outcome.error, c.error);
    // The payload given at queueing comes back in each of these states, failed and pending ones
    // too.
    EXPECT_EQ(outcome.payload, (Json{{"purpose", "text"}}));
  }
}

TEST(TextJobOutcome, AJobThatIsGoneSaysSo) {
  testing::TestWorkspace ws;
  // The new workspace has had no job queued, so this id is unknown. The lookup reports Gone
  // instead of throwing.
  const TextJobOutcome outcome = read_text_job_outcome(ws.core().db, 9999);
  EXPECT_EQ(outcome.state, State::Gone);
  EXPECT_TRUE(outcome.status.empty());
}

TEST(TextJobOutcome, DefaultEngineErrorText) {
  // Compares the serialised text, so a change of wording or key order fails here.
  EXPECT_EQ(
      default_engine_error().dump(),
      R"({"code":"engine_error","message":"the generation job failed without an error message"})");
}

}  // namespace
}  // namespace loomaris::ai
