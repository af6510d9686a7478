// The packet's stored rows as its PDF takes them: the page rows of the grid
// and of the recipients, their texts written out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rfq/document/packet_render.hpp"
#include "rfq/records.hpp"

namespace loomaris::rfq {

// The grid's page rows, each named by its colourway's name in `names`; a row
// without a colourway, or whose colourway has no name there, gets an empty one.
std::vector<RfqQuantityPdfRow> rows_with_names_by_id(const std::vector<RfqQuantity>& rows,
                                                     const std::map<int64_t, std::string>& names);

// The recipients' page rows: the name and kind they were added under, their
// status, and a set fee as money in the recipient's currency (the bare amount
// without one).
std::vector<RfqRecipientPdfRow> build_rfq_pdf_rows(const std::vector<RfqRecipient>& recipients);

}  // namespace loomaris::rfq
