// What the approvals inbox shows of the social calendar: the draft posts with
// words that wait for a decision, and the scheduled posts that have fallen due.
// The inbox decides a post through POST /approvals/social/{id}.
#pragma once

#include <string>

#include "db/sqlite.hpp"

namespace loomaris::social {

// Both lists as canonical compact JSON array texts, ready to be written under
// their keys (json::StreamWriter::raw).
struct InboxPosts {
  // Draft posts whose text is not blank (Unicode white space, the rule approval
  // applies), by updated_at then id: {created_at, date, date_display, day_id,
  // day_key, day_name, idea, platform_label, post_id, seven_day_warning, text,
  // updated_at, year}.
  std::string social_posts;
  // The due list of the calendar: each due post's view with day_key and day_name.
  std::string due_social_posts;
};

// Reads both, today from the database's clock. Showing a due post takes a
// finished generation job over, so the caller runs it inside its transaction
// (or this opens one). A post whose day is gone fails it: not found "social day".
InboxPosts read_inbox_posts(db::Connection& db);

}  // namespace loomaris::social
