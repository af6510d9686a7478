/*
 * Answers the costing digest of one style as a JSON object. It settles the id and the style first,
 * then walks the style's sheets once to count drafts and stale sheets and to pick the latest
 * approved one. The reply is written directly to a stream, so the order of the calls is the order
 * of the keys: ascending, in the nested object too.
 */
#include "costing/cost_summary.hpp"

#include "base/request_readers.hpp"
#include "costing/cost_records.hpp"
#include "costing/material_lines.hpp"
#include "costing/target_price.hpp"
#include "json/stream_writer.hpp"
#include "seasons/styles.hpp"

namespace loomaris::costing {

ApiReply handle_get_styles_cost_summary(CoreState& core, std::string_view id_segment) {
  int64_t style_id = parse_path_id(id_segment);
  auto style = seasons::get_style(core.db, style_id);
  if (!style) throw CoreError::not_found("style", style_id);
  auto sheets = list_cost_sheets(core.db, style_id);

  int64_t drafts = 0;
  int64_t stale = 0;
  // Points into sheets, so that list must stay unchanged until the reply is written.
  const CostSheet* latest_approved = nullptr;
  for (const auto& sheet : sheets) {
    // Only a draft can come back stale, so the status needs no test here. Each draft with a source
    // version costs one read and one hash of that version's BOM.
    if (cost_sheet_stale_reason(core.db, sheet).stale) ++stale;
    if (sheet.status == kDraft) ++drafts;
    // On equal numbers the later sheet in list order wins.
    if (sheet.status == kApproved &&
        (!latest_approved || sheet.sheet_no >= latest_approved->sheet_no)) {
      latest_approved = &sheet;
    }
  }
  // The list is in sheet_no order: its last sheet has the highest number.
  const CostSheet* currency_source =
      latest_approved ? latest_approved : (sheets.empty() ? nullptr : &sheets.back());

  json::StreamWriter out;
  out.begin_object();
  out.key("currency");
  // With sheet 1 approved and sheet 2 a draft, this is sheet 1's currency; with neither approved,
  // sheet 2's; with no sheets, null.
  if (currency_source) {
    out.value(currency_source->currency);
  } else {
    out.null();
  }
  out.key("draft_sheets").value(drafts);
  out.key("latest_approved");
  if (latest_approved) {
    const CostSheet& s = *latest_approved;
    out.begin_object();
    out.key("approved_at").value(s.approved_at);
    out.key("currency").value(s.currency);
    out.key("margin_bps").value(s.margin_bps);
    out.key("sheet_id").value(s.id);
    out.key("sheet_no").value(s.sheet_no);
    out.key("suggested_price_minor").value(s.suggested_price_minor);
    out.key("total_cost_per_pc_minor").value(s.total_cost_per_pc_minor);
    out.key("version_id").value(s.version_id);
    out.end_object();
  } else {
    out.null();
  }
  out.key("sheet_count").value(static_cast<int64_t>(sheets.size()));
  out.key("stale_drafts").value(stale);
  out.key("style_code").value(style->code);
  out.key("style_id").value(style->id);
  out.key("target_price_minor").value(target_price_to_minor(style->target_price));
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::costing
