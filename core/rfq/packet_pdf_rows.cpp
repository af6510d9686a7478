/*
 * Copies a packet's grid and recipient rows into the plain rows its PDF prints, looking up
 * colourway names and writing fees out as money text; it reads no database.
 */
#include "rfq/packet_pdf_rows.hpp"

#include "pdf/number_format.hpp"

namespace loomaris::rfq {

std::vector<RfqQuantityPdfRow> rows_with_names_by_id(const std::vector<RfqQuantity>& rows,
                                                     const std::map<int64_t, std::string>& names) {
  std::vector<RfqQuantityPdfRow> out;
  out.reserve(rows.size());
  for (const RfqQuantity& row : rows) {
    std::string name;
    if (row.colourway_id) {
      if (auto it = names.find(*row.colourway_id); it != names.end()) name = it->second;
    }
    // Filled by position, so the values must follow the field order of RfqQuantityPdfRow.
    out.push_back({row.ratio, std::move(name), row.size_label, row.quantity});
  }
  return out;
}

std::vector<RfqRecipientPdfRow> build_rfq_pdf_rows(const std::vector<RfqRecipient>& recipients) {
  std::vector<RfqRecipientPdfRow> out;
  out.reserve(recipients.size());
  for (const RfqRecipient& r : recipients) {
    std::optional<std::string> fee;
    // Tests presence, not value, so a fee of 0 is still printed.
    if (r.fee_minor) fee = pdf::format_money_minor(*r.fee_minor, r.currency.value_or(""));
    out.push_back({r.vendor_name_snapshot, r.status, r.vendor_kind_snapshot, std::move(fee)});
  }
  return out;
}

}  // namespace loomaris::rfq
