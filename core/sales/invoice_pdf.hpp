// The invoice of a sales order drawn as an A4 portrait PDF from its input
// record alone (no table is read here): a header band with the order number
// and the brand, the order's facts, a table of its lines with their sizes, the
// total (with the refunded and net amounts once a return refunded money) and a
// footer on every page. Amounts are in Bangladeshi taka.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sales/invoice_input.hpp"

namespace loomaris::sales {

inline constexpr std::string_view kInvoiceClosingNote =
    "This invoice is generated from the order record above. Amounts are in Bangladeshi taka "
    "(BDT).";

// "Invoice {} · Page {} of {}".
std::string invoice_footer_text(std::string_view order_no, size_t page, size_t pages);

// The file's bytes.
std::string render_invoice_pdf(const InvoiceInput& input);

}  // namespace loomaris::sales
