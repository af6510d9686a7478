/*
 * Answers the order list and the three sales figures. The list runs one fixed statement whose
 * optional filters are switched by NULL parameters, while the figures share a WHERE clause
 * assembled in compute_sales_kpis and appended to three SELECT prefixes. Those prefixes end in
 * AND, so they are not complete SQL on their own.
 */
#include "sales/order_list.hpp"

#include <string>

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "sales/records.hpp"
#include "seasons/seasons.hpp"

namespace loomaris::sales {

namespace {

// A NULL parameter switches its condition off.
const std::string kOrderListSql = db::select_from<SalesOrderTable>() +
                                  " WHERE (?1 IS NULL OR season_id = ?1) AND "
                                  "(?2 IS NULL OR status = ?2) ORDER BY id DESC";

// What each figure adds to the shared filter.
constexpr std::string_view kOrdersOnBook =
    "SELECT count(*) FROM sales_orders WHERE status <> 'cancelled' AND ";
// A returned order still counts, less its refund: a total of 500000 with 120000 refunded adds
// 380000. COALESCE turns the NULL of an empty selection into 0.
constexpr std::string_view kRevenueDelivered =
    "SELECT COALESCE(held_sum(total_minor - refunded_minor), 0) FROM sales_orders "
    "WHERE status IN ('delivered', 'partially_returned', 'returned') AND ";
constexpr std::string_view kCodOutstanding =
    "SELECT COALESCE(held_sum(total_minor), 0) FROM sales_orders "
    "WHERE pay_state = 'cod_due' AND status NOT IN ('cancelled', 'returned') AND ";

// Only the exact texts "true" and "1" switch the flag on; a missing parameter, "TRUE" or "yes"
// leaves it off.
bool flag_on(std::optional<std::string_view> raw) {
  return raw && (*raw == "true" || *raw == "1");
}

}  // namespace

SalesKpis compute_sales_kpis(db::Connection& db, std::optional<int64_t> season_id,
                             bool since_showroom) {
  // An always-true condition, so that the prefixes' closing AND has something to join when no
  // season is given. The showroom flag is looked at only within a season and has no effect without
  // one.
  std::string filter = "1 = 1";
  if (season_id) {
    filter += " AND season_id = ?1";
    // A season without a row or without a showroom date ignores the flag.
    if (since_showroom &&
        db.query_opt_text("SELECT showroom_date FROM seasons WHERE id = ?1", *season_id)) {
      filter += " AND date(created_at) >= (SELECT showroom_date FROM seasons WHERE id = ?1)";
    }
  }
  auto figure = [&](std::string_view select) {
    std::string sql = std::string(select) + filter;
    // The season is bound only when the filter contains ?1. Both season conditions reuse that
    // number, so a single value serves them.
    return season_id ? db.query_int64(sql, *season_id) : db.query_int64(sql);
  };
  return SalesKpis{figure(kOrdersOnBook), figure(kRevenueDelivered), figure(kCodOutstanding)};
}

ApiReply handle_get_sales_orders(CoreState& core, std::string_view raw_query) {
  std::optional<int64_t> season = seasons::parse_season_id_query(raw_query);
  std::optional<std::string_view> status = query_param(raw_query, "status");
  db::Statement st = core.db.cached(kOrderListSql);
  // Both parameters are bound even when absent: an empty optional becomes the NULL that switches
  // its condition off.
  st.bind(1, season);
  st.bind(2, status);
  json::StreamWriter out;
  out.begin_object();
  out.key("sales_orders").begin_array();
  while (st.step()) db::write_json<SalesOrderTable>(out, db::read_row<SalesOrderTable>(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_sales_kpis(CoreState& core, std::string_view raw_query) {
  std::optional<int64_t> season = seasons::parse_season_id_query(raw_query);
  SalesKpis kpis =
      compute_sales_kpis(core.db, season, flag_on(query_param(raw_query, "since_showroom")));
  return ok_reply(Json{{"kpis",
                        {{"orders_on_book", kpis.orders_on_book},
                         {"revenue_delivered_minor", kpis.revenue_delivered_minor},
                         {"cod_outstanding_minor", kpis.cod_outstanding_minor}}}});
}

}  // namespace loomaris::sales
