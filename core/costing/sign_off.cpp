/*
 * Carries a draft sheet to approved and settles what happens to the style's target price. The
 * handler identifies the approver and reads the flag, the approval does its checks and works out
 * the currency note before opening its transaction, and the note it returns goes into the reply.
 * That reply is read after the commit, so a failure while building it does not undo the approval.
 */
#include "costing/sign_off.hpp"

#include "base/request_readers.hpp"
#include "costing/cost_records.hpp"
#include "costing/material_lines.hpp"
#include "costing/sheet_json.hpp"
#include "costing/target_price.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::costing {

namespace {

using text::int_to_text;

// With no earlier price and a new one of 1250 on a sheet in BDT, the text ends "target price unset
// -> 1250 (minor units, BDT)".
std::string target_price_detail(const CostSheet& sheet, const seasons::Style& style,
                                std::optional<int64_t> previous_minor, int64_t new_minor) {
  return "Cost sheet #" + int_to_text(sheet.sheet_no) + " approved: style " + style.code +
         " target price " + (previous_minor ? int_to_text(*previous_minor) : "unset") + " -> " +
         int_to_text(new_minor) + " (minor units, " + sheet.currency + ")";
}

}  // namespace

std::optional<std::string> approve_cost_sheet(db::Connection& db, int64_t sheet_id,
                                              int64_t actor_id, bool update_style_target_price) {
  auto sheet = load_cost_sheet(db, sheet_id);
  if (!sheet) throw CoreError::not_found("cost sheet", sheet_id);
  require_draft(*sheet, "approved");
  if (cost_sheet_stale_reason(db, *sheet).stale) {
    throw CoreError::validation("cost sheet " + int_to_text(sheet->sheet_no) +
                                " is stale — the pack BOM changed after it was generated; "
                                "recalculate before approving");
  }
  auto style = seasons::get_style(db, sheet->style_id);
  if (!style) throw CoreError::not_found("style", sheet->style_id);
  // Checked even when the currencies differ and the price will not be written. The write further
  // down dereferences the suggested price on the strength of this check.
  if (update_style_target_price && !sheet->suggested_price_minor) {
    throw CoreError::validation(
        "no suggested price to write to the Style — set a price factor on the sheet first");
  }
  const auto previous_target = target_price_to_minor(style->target_price);

  // The style's price is in the workspace currency: it is recorded on a sheet
  // in that currency only, and only such a sheet's price replaces it.
  const bool same_currency = shares_workspace_currency(sheet->currency);
  std::optional<std::string> note;
  if (!same_currency && (previous_target || update_style_target_price)) {
    // Without a previous price the flag must be set, or the outer condition would have failed, so
    // only the style's side was skipped. A previous price of 1250 gives Both with the flag and
    // OntoSheet without it.
    SkippedCopy skipped = !previous_target            ? SkippedCopy::OntoStyle
                          : update_style_target_price ? SkippedCopy::Both
                                                      : SkippedCopy::OntoSheet;
    note = target_price_note(sheet->currency, skipped);
  }
  std::optional<int64_t> recorded_target;
  // Left empty for another currency, so the update below then clears whatever target price the
  // draft held.
  if (same_currency) recorded_target = previous_target;

  db::Transaction tx(db);
  db.execute(
      "UPDATE cost_sheets SET status = 'superseded', updated_at = datetime('now') WHERE "
      "style_id = ?1 AND status = 'approved' AND id <> ?2",
      sheet->style_id, sheet_id);
  db.execute(
      "UPDATE cost_sheets SET status = 'approved', approved_by_user_id = ?1, approved_at = "
      "datetime('now'), target_price_minor = ?2, updated_at = datetime('now') WHERE id = ?3",
      actor_id, recorded_target, sheet_id);
  if (update_style_target_price && same_currency) {
    int64_t suggested = *sheet->suggested_price_minor;
    seasons::set_style_target_price(db, style->id, minor_to_target_price(suggested));
    // Written in the same transaction as the price change, so neither is kept without the other.
    people::insert_audit_log_text(db, actor_id, "style.target_price_update",
                                  target_price_detail(*sheet, *style, previous_target, suggested));
  }
  tx.commit();
  return note;
}

ApiReply handle_post_cost_sheets_approve(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  // The guard must come first: it requires an actor in the body, which the dereference below
  // relies on.
  people::User approver = people::check_costing_approve(core.db, body);
  // Only the JSON value true turns it on.
  auto flag = body->find("update_style_target_price");
  bool update_style = flag != body->end() && flag->is_boolean() && flag->get<bool>();
  auto note = approve_cost_sheet(core.db, id, approver.id, update_style);
  return cost_sheet_reply(core, id, 200, std::move(note));
}

}  // namespace loomaris::costing
