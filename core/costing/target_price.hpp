// The style's target price beside its cost sheets. A style keeps its target
// price as a decimal in the major units of the workspace currency (the
// country pack's); a sheet keeps minor units of its own currency. The price
// crosses between them only when the two currencies are the same: there is
// no exchange rate to convert with, and relabelling an amount would misstate it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::costing {

// The workspace currency's code, upper-case ("BDT").
const std::string& workspace_currency();
// Whether a sheet in `sheet_currency` (stored upper-case) can take the style's price.
bool shares_workspace_currency(std::string_view sheet_currency);

// round(price × 100) saturated; none for none.
std::optional<int64_t> target_price_to_minor(std::optional<double> price);
// minor ÷ 100.
double minor_to_target_price(int64_t minor);

// What was left uncopied, for the reply's target_price_note.
enum class SkippedCopy { OntoSheet, OntoStyle, Both };
// "the style's target price is kept in BDT and this sheet is in USD — …"
std::string target_price_note(std::string_view sheet_currency, SkippedCopy skipped);

}  // namespace loomaris::costing
