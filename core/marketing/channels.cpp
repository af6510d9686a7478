/*
 * Lists, adds and removes marketing channels. Adding and removing both check the module switch and
 * the edit guard, change the rows in one transaction, and then answer with the same full list that
 * the GET handler builds. The seeded flag separates built-in channels, which cannot be removed,
 * from custom ones, which can.
 */
#include "marketing/channels.hpp"

#include <map>
#include <utility>

#include "base/request_readers.hpp"
#include "db/record_table.hpp"
#include "json/stream_writer.hpp"
#include "marketing/records.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::marketing {

ApiReply handle_get_marketing_channels(CoreState& core) {
  // Each channel's copies in every campaign and the posted ones among them.
  static const std::string counts =
      "SELECT channel_id, COUNT(*), COUNT(posted_at) FROM marketing_copies GROUP BY channel_id";
  // Maps a channel id to its total and posted counts. COUNT(posted_at) skips NULLs, so three
  // copies of which one is posted give {3, 1}.
  std::map<int64_t, std::pair<int64_t, int64_t>> copies;
  auto st = core.db.cached(counts);
  while (st.step()) copies[st.get_int64(0)] = {st.get_int64(1), st.get_int64(2)};

  json::StreamWriter out;
  out.begin_object();
  out.key("channels").begin_array();
  for (const MarketingChannel& channel : list_marketing_channels(core.db)) {
    ListedChannel listed{channel};
    // A channel without copies has no group in the query and so no entry here; it is still listed,
    // with the counts a new ListedChannel starts with.
    if (auto it = copies.find(channel.id); it != copies.end()) {
      listed.copy_count = it->second.first;
      listed.posted_count = it->second.second;
    }
    db::write_json<ListedChannelTable>(out, listed);
  }
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_marketing_channels(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "marketing");
  const std::string name(text::trim_unicode_ws(require_text_field(obj, "name")));
  people::check_marketing_edit(core.db, actor_id_of(body));

  db::Transaction tx(core.db);
  // Places the new channel after the highest sort_order: 6 after a maximum of 5, and 1 in an empty
  // table. It is read inside the transaction that also inserts the row.
  const int64_t position =
      core.db.query_int64("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM marketing_channels");
  // The key is built from the row's id, which exists only after the insert, so a placeholder
  // stands in until the update below. The shared transaction keeps the placeholder from being
  // committed. seeded is 0, which lets the channel be removed later.
  core.db.execute(
      "INSERT INTO marketing_channels (key, name, seeded, sort_order) "
      "VALUES ('custom-pending', ?1, 0, ?2)",
      name, position);
  const int64_t id = core.db.last_insert_rowid();
  // Row 12 gets the key "custom-12", so channels with equal names still have different keys.
  core.db.execute("UPDATE marketing_channels SET key = ?1 WHERE id = ?2",
                  "custom-" + text::int_to_text(id), id);
  tx.commit();
  return handle_get_marketing_channels(core);
}

ApiReply handle_delete_marketing_channels(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  people::require_module_on(core, "marketing");
  people::check_marketing_edit(core.db, actor_id_of(body));
  auto channel = get_marketing_channel(core.db, id);
  if (!channel) throw CoreError::not_found("marketing channel", id);
  // Refused before the transaction begins, so a seeded channel keeps its copies as well.
  if (channel->seeded) {
    throw CoreError::validation(channel->name +
                                " is one of the five seeded channels — seeded channels cannot be "
                                "removed");
  }
  // The copies reference the channel, so they go first, in the same transaction.
  db::Transaction tx(core.db);
  // Takes the channel's copies in every campaign, posted ones included.
  core.db.execute("DELETE FROM marketing_copies WHERE channel_id = ?1", id);
  core.db.execute("DELETE FROM marketing_channels WHERE id = ?1", id);
  tx.commit();
  return handle_get_marketing_channels(core);
}

}  // namespace loomaris::marketing
