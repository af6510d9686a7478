// The sales invoice as one HTML page for a headless browser to print: the
// same texts the PDF invoice draws (read by the same function), laid out as
// an A4 portrait page, so that the two can be timed on the same content.
#pragma once

#include <filesystem>

#include "sales/invoice_pdf.hpp"

namespace loomaris::benchtools {

// Writes index.html into `dir`.
void write_invoice_html(const sales::InvoiceInput& invoice, const std::string& brand,
                        const std::filesystem::path& dir);

}  // namespace loomaris::benchtools
