// What an invoice prints, assembled from the stored order before anything is
// drawn: the order's facts, its lines with their sizes, the totals as they
// stand, the brand and the document's dates. The order, its lines, the size
// rows of every line and the lines' styles are read once each, however many
// lines the order holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "pdf/blocks.hpp"
#include "pdf/table.hpp"

namespace loomaris::sales {

struct InvoiceInput {
  std::string order_no;
  std::vector<pdf::LabelValue> facts;   // Order, Date, Customer … as label and value
  std::vector<pdf::TableRow> items;     // Style, Colourway, Sizes, Qty, Unit price, Amount
  std::vector<pdf::LabelValue> totals;  // Total, and Refunded and Net after a refund
  std::optional<std::string> brand;     // printed under the band; none prints no brand line
  std::string creation_date;            // the document's creation date, "D:…Z"
};

// The invoice of the order. `invoice_date` is printed in the Date row.
// Refusals: not found "sales order"; validation "order {} is cancelled —
// there is no sale to invoice".
InvoiceInput read_invoice_input(db::Connection& db, int64_t order_id, std::string_view invoice_date,
                                std::optional<std::string> brand = std::nullopt,
                                std::string_view creation_date = {});

}  // namespace loomaris::sales
