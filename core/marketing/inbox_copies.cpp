#include "marketing/inbox_copies.hpp"

#include "text/unicode.hpp"

namespace loomaris::marketing {

std::vector<InboxCopyEntry> list_inbox_copies(db::Connection& db) {
  // SQL's trim() knows only the space; the words are weighed below by the
  // same White_Space rule that approve applies, so a copy of tabs alone is
  // not offered for an approval that would be refused.
  static const std::string sql =
      "SELECT c.id, c.campaign_id, c.text, c.created_at, c.updated_at, ch.key, ch.name, mc.name, "
      "s.name, s.code FROM marketing_copies c JOIN marketing_channels ch ON ch.id = c.channel_id "
      "JOIN marketing_campaigns mc ON mc.id = c.campaign_id JOIN styles s ON s.id = mc.style_id "
      "WHERE c.status = 'draft' AND c.text <> '' AND c.posted_at IS NULL "
      "ORDER BY c.updated_at, c.id";
  std::vector<InboxCopyEntry> entries;
  auto st = db.cached(sql);
  while (st.step()) {
    InboxCopyEntry entry = db::read_row<InboxCopyEntryTable>(st);
    if (!text::is_blank(entry.text)) entries.push_back(std::move(entry));
  }
  return entries;
}

void write_inbox_copy(json::StreamWriter& out, const InboxCopyEntry& entry) {
  db::write_json<InboxCopyEntryTable>(out, entry);
}

}  // namespace loomaris::marketing
