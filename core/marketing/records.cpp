/*
 * Reads marketing rows into records through queries with bound parameters. Each reader takes its
 * column list from the record's table description and decodes the row with that same description,
 * so the order of the selected columns and the order of reading cannot drift apart.
 * ensure_marketing_copy is the one function here that writes, and it relies on the two copy
 * readers.
 */
#include "marketing/records.hpp"

#include "base/core_error.hpp"

namespace loomaris::marketing {

std::optional<MarketingCampaign> get_marketing_campaign(db::Connection& db, int64_t id) {
  // Static, so the text is put together on the first call and reused afterwards.
  static const std::string sql = db::select_from<MarketingCampaignTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<MarketingCampaignTable>, id);
}

std::vector<MarketingChannel> list_marketing_channels(db::Connection& db) {
  // The id settles ties: sort_order defaults to 0, so several channels may share a value.
  static const std::string sql =
      db::select_from<MarketingChannelTable>() + " ORDER BY sort_order, id";
  return db.query_rows(sql, db::read_row<MarketingChannelTable>);
}

std::optional<MarketingChannel> get_marketing_channel_by_key(db::Connection& db,
                                                             std::string_view key) {
  static const std::string sql = db::select_from<MarketingChannelTable>() + " WHERE key = ?1";
  return db.query_row(sql, db::read_row<MarketingChannelTable>, key);
}

std::optional<MarketingChannel> get_marketing_channel(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<MarketingChannelTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<MarketingChannelTable>, id);
}

// At most one row can match, because the table holds (campaign_id, channel_id) unique.
std::optional<MarketingCopy> find_marketing_copy(db::Connection& db, int64_t campaign_id,
                                                 int64_t channel_id) {
  static const std::string sql =
      db::select_from<MarketingCopyTable>() + " WHERE campaign_id = ?1 AND channel_id = ?2";
  return db.query_row(sql, db::read_row<MarketingCopyTable>, campaign_id, channel_id);
}

std::optional<MarketingCopy> get_marketing_copy(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<MarketingCopyTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<MarketingCopyTable>, id);
}

// The lookup comes first because a second insert for the same pair would break the UNIQUE rule.
// Only the two ids are inserted; empty text, draft status and both timestamps come from the column
// defaults, which is why the row is read back.
MarketingCopy ensure_marketing_copy(db::Connection& db, int64_t campaign_id, int64_t channel_id) {
  if (auto copy = find_marketing_copy(db, campaign_id, channel_id)) return std::move(*copy);
  db.execute("INSERT INTO marketing_copies (campaign_id, channel_id) VALUES (?1, ?2)", campaign_id,
             channel_id);
  // Has to come before any other insert on this connection, which would move the last rowid on.
  const int64_t id = db.last_insert_rowid();
  auto copy = get_marketing_copy(db, id);
  if (!copy) throw CoreError::not_found("marketing copy", id);
  return std::move(*copy);
}

std::optional<MessageTemplate> get_message_template(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<MessageTemplateTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<MessageTemplateTable>, id);
}

}  // namespace loomaris::marketing
