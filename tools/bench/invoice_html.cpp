/*
 * Builds the invoice page in one string and writes it to disk in a single step at the end. The
 * string grows in reading order: style rules, the dark band, the facts, the items grid, the
 * totals, the closing note and the footer. Values from the invoice and the brand go through
 * html_escape before they join the markup, so a new field has to do the same.
 */
#include "invoice_html.hpp"

#include <fstream>
#include <stdexcept>

#include "html_text.hpp"

namespace loomaris::benchtools {

namespace {

// Used for the facts and for the totals, so a change to the "facts" style rules alters both
// tables. An empty list still gives a table, with no rows in it.
std::string label_rows(const std::vector<pdf::LabelValue>& rows) {
  std::string h = "<table class=\"facts\">";
  for (const auto& [label, value] : rows) {
    h += "<tr><td>" + html_escape(label) + "</td><td>" + html_escape(value) + "</td></tr>";
  }
  return h + "</table>";
}

}  // namespace

void write_invoice_html(const sales::InvoiceInput& invoice, const std::string& brand,
                        const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::string h =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
      "@page{size:A4 portrait;margin:12.7mm}"
      "body{font-family:Helvetica,Arial,sans-serif;color:#12151c;margin:0}"
      ".band{background:#12151c;color:#fff;padding:14px;display:flex;justify-content:"
      "space-between}.band b{font-size:17pt}.band .no{color:#ff5a36;font-size:12pt}"
      ".band .brand{color:#d9d9d9;font-size:9pt}h1{font-size:16pt;margin:12px 0}"
      ".facts{width:100%;border-collapse:collapse}.facts td{font-size:8.5pt;font-weight:bold;"
      "padding:6px 8px}.facts td:first-child{font-size:7pt;color:#707176;text-transform:"
      "uppercase;width:150px}.facts tr:nth-child(odd){background:#f6f3ec}"
      "h2{font-size:9.5pt;text-transform:uppercase;letter-spacing:.12em;border-left:4px solid "
      "#ff5a36;padding-left:8px}"
      "table.grid{width:100%;border-collapse:collapse;font-size:9pt}"
      ".grid th{background:#12151c;color:#fff;font-size:7.5pt;text-transform:uppercase;"
      "padding:7px 8px;text-align:left}.grid td{padding:4px 8px;border-bottom:.5px solid #ddd8cc}"
      ".grid tr:nth-child(odd) td{background:#f6f3ec}.grid td:first-child{font-weight:bold}"
      ".r{text-align:right}.c{text-align:center}p{font-style:italic;font-size:9pt;color:#707176}"
      "footer{position:fixed;bottom:0;width:100%;text-align:center;font-size:8pt;color:#707176}"
      "</style></head><body>";
  h += "<div class=\"band\"><div><b>INVOICE</b><div class=\"brand\">" + html_escape(brand) +
       "</div></div><div class=\"no\">" + html_escape(invoice.order_no) + "</div></div>";
  // With an empty brand only this heading is dropped; the band above keeps its empty brand line.
  if (!brand.empty()) h += "<h1>" + html_escape(brand) + "</h1>";
  h += label_rows(invoice.facts);
  h += "<h2>Items</h2><table class=\"grid\"><tr><th>Style</th><th>Colourway</th><th>Sizes</th>"
       "<th class=\"c\">Qty</th><th class=\"r\">Unit price</th><th class=\"r\">Amount</th></tr>";
  for (const pdf::TableRow& row : invoice.items) {
    h += "<tr>";
    for (size_t j = 0; j < row.size(); ++j) {
      // The class goes by position and has to match the header row: cell 3 (Qty) is centred, cells
      // 4 and 5 (Unit price, Amount) are right-aligned, and 0 to 2 keep the default.
      const char* cls = j == 3 ? " class=\"c\"" : j >= 4 ? " class=\"r\"" : "";
      h += std::string("<td") + cls + ">" + html_escape(row[j]) + "</td>";
    }
    h += "</tr>";
  }
  h += "</table>" + label_rows(invoice.totals);
  h += "<p>" + html_escape(sales::kInvoiceClosingNote) + "</p>";
  h += "<footer>" + html_escape(sales::invoice_footer_text(invoice.order_no, 1, 1)) +
       "</footer></body></html>";
  // A failed open leaves the stream failed through the write, so the check below also catches a
  // directory that cannot be written to.
  std::ofstream out(dir / "index.html", std::ios::binary);
  out << h;
  if (!out) throw std::runtime_error("cannot write the invoice page");
}

}  // namespace loomaris::benchtools
