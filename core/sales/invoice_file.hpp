// The invoice as a file: GET /sales/orders/{id}/invoice draws the invoice anew
// and writes it into the workspace's exports folder as "Invoice-{order no}.pdf",
// with one asset row of kind sales_invoice per order that always describes
// the file as it now stands. Because the request writes, the sign-in gate
// treats it as a change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sales {

struct StoredInvoice {
  int64_t asset_id = 0;
  std::string file_name;
  std::string path;         // the file's full path as text, in this workspace
  std::string stored_path;  // what the asset row holds: "exports/{file_name}"
  int64_t bytes = 0;
  std::string sha256;
};

// The brand an invoice prints: the query's decoded brand_name when it is not
// blank, else the brand_name setting (an empty text counts); none without
// either or when the setting cannot be read.
std::optional<std::string> resolve_invoice_brand(db::Connection& db, std::string_view raw_query);

// Writes the bytes as the order's invoice file and its asset row, inserted the
// first time and updated afterwards. The new bytes go to a file of their own
// first and replace the invoice inside the row's transaction, so a failed row
// write leaves the earlier file and row as they were and no new file behind;
// should the commit itself fail, the new file is removed with it. Io errors
// for the folder and the file; the database error of a failed write.
// The file goes into the workspace's exports folder, its row names it relative
// to the workspace so a moved or restored workspace keeps it.
StoredInvoice store_invoice_file(db::Connection& db, int64_t order_id, std::string_view order_no,
                                 const std::string& pdf, const std::filesystem::path& workspace);

// The file name of the order's invoice as it now stands; none before the
// first invoice. The order document carries it, so a second invoice, which
// replaces that file, can be asked about first.
std::optional<std::string> stored_invoice_file_name(db::Connection& db, int64_t order_id);

// GET /sales/orders/{id}/invoice?brand_name= — 200 {"invoice": {asset_id,
// bytes, file_name, order_no, path, sales_order_id, sha256}}; 400 invalid id,
// cancelled order; 404 no order; 500 no workspace folder, io errors.
ApiReply handle_get_sales_orders_invoice(CoreState& core, std::string_view id_segment,
                                         std::string_view raw_query);

}  // namespace loomaris::sales
