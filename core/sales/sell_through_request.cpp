/*
 * Reads the season id from the raw query first, so a bad id is refused before the database is
 * touched, then writes the built rows one by one into a JSON array that stays empty when no style
 * qualifies.
 */
#include "sales/sell_through_request.hpp"

#include "sales/sell_through.hpp"
#include "seasons/seasons.hpp"

namespace loomaris::sales {

ApiReply handle_get_sales_sell_through(CoreState& core, std::string_view raw_query) {
  std::optional<int64_t> season = seasons::parse_season_id_query(raw_query);
  std::vector<SellThroughRow> rows = build_sell_through(core.db, season);
  json::StreamWriter out;
  out.begin_object();
  out.key("sell_through").begin_array();
  for (const SellThroughRow& row : rows) db::write_json<SellThroughTable>(out, row);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::sales
