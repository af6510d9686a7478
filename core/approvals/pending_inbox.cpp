#include "approvals/pending_inbox.hpp"

#include "costing/draft_count.hpp"
#include "db/without_waiting.hpp"
#include "json/stream_writer.hpp"
#include "lab/sign_off_counts.hpp"
#include "marketing/inbox_copies.hpp"
#include "production/qc_count.hpp"
#include "social/inbox_posts.hpp"

namespace loomaris::approvals {

namespace {

void write_family(json::StreamWriter& out, const char* key, const char* label, int64_t count,
                  const char* screen) {
  out.begin_object();
  out.key("count").value(count);
  out.key("key").value(key);
  out.key("label").value(label);
  out.key("screen").value(screen);
  out.end_object();
}

}  // namespace

ApiReply handle_get_approvals_pending(CoreState& core) {
  db::Connection& db = core.db;
  // Showing a due post can take a finished generation job over into its row:
  // the whole read is one snapshot that never waits for another program's
  // write lock, and the take-over is kept only while the lock is free.
  std::vector<marketing::InboxCopyEntry> copies;
  social::InboxPosts posts;
  int64_t packs = 0;
  int64_t sheets = 0;
  int64_t at_qc = 0;
  db::without_waiting(db, [&] {
    copies = marketing::list_inbox_copies(db);
    posts = social::read_inbox_posts(db);
    packs = lab::count_packs_awaiting_sign_off(db);
    sheets = costing::count_draft_cost_sheets(db);
    at_qc = production::count_orders_at_final_qc(db);
  });

  json::StreamWriter out;
  out.begin_object();
  out.key("due_social_posts").raw(posts.due_social_posts);
  // Always the three families, in this order.
  out.key("families").begin_array();
  write_family(out, "tech_packs", "Tech packs awaiting approval", packs, "tech-pack-lab");
  write_family(out, "cost_sheets", "Cost sheets awaiting approval", sheets, "costing");
  write_family(out, "production_qc", "Production orders at final QC", at_qc, "production");
  out.end_array();
  out.key("marketing_copies").begin_array();
  for (const marketing::InboxCopyEntry& copy : copies) marketing::write_inbox_copy(out, copy);
  out.end_array();
  out.key("social_posts").raw(posts.social_posts);
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::approvals
