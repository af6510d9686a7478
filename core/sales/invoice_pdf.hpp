// The invoice of a sales order drawn as an A4 portrait PDF from what is
// stored at this moment: a header band with the order number and the brand,
// the order's facts, a table of its lines with their sizes, the total (with
// the refunded and net amounts once a return refunded money) and a footer on
// every page. Amounts are in Bangladeshi taka. Cancelled orders get none.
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

// What an invoice prints, in order: the texts of the page as they are drawn.
struct InvoiceContent {
  std::string order_no;
  std::vector<pdf::LabelValue> facts;   // Order, Date, Customer … as label and value
  std::vector<pdf::TableRow> items;     // Style, Colourway, Sizes, Qty, Unit price, Amount
  std::vector<pdf::LabelValue> totals;  // Total, and Refunded and Net after a refund
};

inline constexpr std::string_view kInvoiceClosingNote =
    "This invoice is generated from the order record above. Amounts are in Bangladeshi taka "
    "(BDT).";

// The invoice's texts from the stored order. Refusals: not found "sales
// order"; validation "order {} is cancelled — there is no sale to invoice".
InvoiceContent read_invoice_content(db::Connection& db, int64_t order_id,
                                    std::string_view invoice_date);

// "Invoice {} · Page {} of {}".
std::string invoice_footer_text(std::string_view order_no, size_t page, size_t pages);

// The file's bytes. `invoice_date` is printed in the Date row, `pdf_date`
// ("D:…Z") is the document's creation date. Refusals as read_invoice_content.
std::string render_invoice_pdf(db::Connection& db, int64_t order_id,
                               const std::optional<std::string>& brand,
                               std::string_view invoice_date, std::string_view pdf_date);

}  // namespace loomaris::sales
