/*
 * Converts the target price between a style's decimal and a sheet's minor units, decides whether
 * the currencies allow a copy, and words the note for a copy that was skipped.
 */
#include "costing/target_price.hpp"

#include "json/strict_reader.hpp"
#include "people/app_facts.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/unicode.hpp"

namespace loomaris::costing {

const std::string& workspace_currency() {
  // Parsed on the first call and kept for the life of the process, so a later change of the
  // country pack is not seen.
  static const std::string code = [] {
    Json pack = json::parse_strict(people::country_pack_text());
    return text::unicode_upper(pack.at("currency").at("code").get<std::string>());
  }();
  return code;
}

bool shares_workspace_currency(std::string_view sheet_currency) {
  return sheet_currency == workspace_currency();
}

std::optional<int64_t> target_price_to_minor(std::optional<double> price) {
  if (!price) return std::nullopt;
  // Rounding matters because decimals are inexact in binary: 19.99 × 100 comes out just under
  // 1999, and truncating would give 1998.
  return text::round_to_i64(*price * 100.0);
}

double minor_to_target_price(int64_t minor) {
  return static_cast<double>(minor) / 100.0;
}

std::string target_price_note(std::string_view sheet_currency, SkippedCopy skipped) {
  std::string note = "the style's target price is kept in " + workspace_currency() +
                     " and this sheet is in " + std::string(sheet_currency) + " — ";
  switch (skipped) {
    case SkippedCopy::OntoSheet:
      return note + "it was not copied onto the sheet";
    case SkippedCopy::OntoStyle:
      return note + "the suggested price was not written to the style";
    case SkippedCopy::Both:
      return note +
             "it was not copied onto the sheet, and the suggested price was not written "
             "to the style";
  }
  return note;
}

}  // namespace loomaris::costing
