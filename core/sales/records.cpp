/*
 * Reads stored sales orders and the rows under them, with plain SELECTs that change nothing. Each
 * loader takes both its column list and its row reader from the same table type in records.hpp, so
 * the two cannot drift apart. An order id leads to lines and returns, a line id to sizes, a return
 * id to return lines. An empty list does not tell whether the parent row exists.
 */
#include "sales/records.hpp"

namespace loomaris::sales {

std::optional<SalesOrder> load_sales_order(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<SalesOrderTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<SalesOrderTable>, id);
}

std::vector<SalesOrderLine> load_sales_order_lines(db::Connection& db, int64_t sales_order_id) {
  static const std::string sql =
      db::select_from<SalesOrderLineTable>() + " WHERE sales_order_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<SalesOrderLineTable>, sales_order_id);
}

std::vector<SalesOrderSize> load_sales_order_sizes(db::Connection& db, int64_t line_id) {
  static const std::string sql =
      db::select_from<SalesOrderSizeTable>() + " WHERE line_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<SalesOrderSizeTable>, line_id);
}

std::vector<SalesOrderSize> load_sales_order_sizes_of_order(db::Connection& db,
                                                            int64_t sales_order_id) {
  // The subquery gathers the order's line ids, so one statement serves every line. Sorting by
  // line_id first keeps the sizes of one line together.
  static const std::string sql =
      db::select_from<SalesOrderSizeTable>() +
      " WHERE line_id IN (SELECT id FROM sales_order_lines WHERE sales_order_id = ?1) "
      "ORDER BY line_id, id";
  return db.query_rows(sql, db::read_row<SalesOrderSizeTable>, sales_order_id);
}

std::vector<SalesReturn> load_sales_returns(db::Connection& db, int64_t sales_order_id) {
  static const std::string sql =
      db::select_from<SalesReturnTable>() + " WHERE sales_order_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<SalesReturnTable>, sales_order_id);
}

std::vector<SalesReturnLine> load_sales_return_lines(db::Connection& db, int64_t return_id) {
  static const std::string sql =
      db::select_from<SalesReturnLineTable>() + " WHERE return_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<SalesReturnLineTable>, return_id);
}

int64_t returned_qty_for_size(db::Connection& db, int64_t line_id, std::string_view size_label) {
  // Adds up the pieces of every return of the line, not of one; COALESCE turns a null sum into 0.
  return db.query_int64(
      "SELECT COALESCE(held_sum(qty), 0) FROM sales_return_lines "
      "WHERE line_id = ?1 AND size_label = ?2",
      line_id, std::string(size_label));
}

}  // namespace loomaris::sales
