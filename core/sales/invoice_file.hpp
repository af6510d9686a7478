// The invoice as a file: GET /sales/orders/{id}/invoice draws the invoice anew
// and writes it into the workspace's exports folder as "Invoice-{order no}.pdf",
// with one asset row of kind sales_invoice per order that always describes
// the file as it now stands. Because the request writes, the sign-in gate
// treats it as a change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/workspace_folder.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sales {

struct StoredInvoice {
  int64_t asset_id = 0;
  std::string order_no;
  std::string file_name;    // "Invoice-{order no}.pdf", the number cut to a safe length
  std::string path;         // the file's full path as text, in this workspace
  std::string stored_path;  // what the asset row holds: "exports/{file_name}"
  int64_t bytes = 0;
  std::string sha256;
};

// What the drawing gives the store: the order's number and the PDF.
struct InvoiceDraft {
  std::string order_no;
  std::string pdf;
};

// The brand an invoice prints: the query's decoded brand_name when it is not
// blank, else the brand_name setting (an empty text counts); none without
// either or when the setting cannot be read.
std::optional<std::string> resolve_invoice_brand(db::Connection& db, std::string_view raw_query);

// Writes the order's invoice file and its asset row (inserted the first time,
// updated afterwards) so that the row always describes the file, whatever
// another program does at the same time and wherever a kill stops it:
//  1. in one write transaction: settles the parts killed writers left (a
//     part the committed row describes goes into place, any other goes),
//     draws the invoice (`draw`, whose refusals end it with nothing written),
//     writes it to a part file beneath the exports folder and writes the row
//     with the part's digest;
//  2. after the commit, under the write lock again, renames the part over
//     the invoice while the row still names its bytes. When another
//     program's invoice of the order has replaced the row meanwhile, the
//     part is removed and the request answers 503 "busy" (try again).
// Io errors for the file; the database error of a failed write.
StoredInvoice store_invoice_file(db::Connection& db, int64_t order_id, const OpenSubfolder& exports,
                                 const std::function<InvoiceDraft()>& draw);

// The file name of the order's invoice as it now stands; none before the
// first invoice. The order document carries it, so a second invoice, which
// replaces that file, can be asked about first.
std::optional<std::string> stored_invoice_file_name(db::Connection& db, int64_t order_id);

// GET /sales/orders/{id}/invoice?brand_name= — 200 {"invoice": {asset_id,
// bytes, file_name, order_no, path, sales_order_id, sha256}}; 400 invalid id,
// cancelled order, a link planted as the exports folder; 404 no order; 503
// another program writing; 500 no workspace folder, io errors.
ApiReply handle_get_sales_orders_invoice(CoreState& core, std::string_view id_segment,
                                         std::string_view raw_query);

}  // namespace loomaris::sales
