// The marketing copies the approvals inbox lists: drafts with words in them
// (not blank by Unicode White_Space, the rule approve uses) that have not been
// marked posted, oldest change first (updated_at, then id). Nothing here takes
// over a finished text job: the inbox shows the words the row holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::marketing {

struct InboxCopyEntry {
  int64_t copy_id = 0;
  int64_t campaign_id = 0;
  std::string text;
  std::string created_at;
  std::string updated_at;
  std::string channel_key;
  std::string channel_name;
  std::string campaign_name;
  std::string style_name;
  std::string style_code;
};

// The entry's columns, in the order the inbox query selects them, and its JSON object.
struct InboxCopyEntryTable {
  using Record = InboxCopyEntry;
  static constexpr std::string_view table = "marketing_copies";
  static constexpr auto fields = std::tuple{
      db::field("copy_id", &InboxCopyEntry::copy_id),
      db::field("campaign_id", &InboxCopyEntry::campaign_id),
      db::field("text", &InboxCopyEntry::text),
      db::field("created_at", &InboxCopyEntry::created_at),
      db::field("updated_at", &InboxCopyEntry::updated_at),
      db::field("channel_key", &InboxCopyEntry::channel_key),
      db::field("channel_name", &InboxCopyEntry::channel_name),
      db::field("campaign_name", &InboxCopyEntry::campaign_name),
      db::field("style_name", &InboxCopyEntry::style_name),
      db::field("style_code", &InboxCopyEntry::style_code),
  };
};

// The inbox's copy entries; database failures are thrown.
std::vector<InboxCopyEntry> list_inbox_copies(db::Connection& db);

// {campaign_id, campaign_name, channel_key, channel_name, copy_id, created_at, style_code,
// style_name, text, updated_at}
void write_inbox_copy(json::StreamWriter& out, const InboxCopyEntry& entry);

}  // namespace loomaris::marketing
