// 1 · Cover & Colourways: the full-bleed cover. The dark left part names the
// pack (class line, TECH PACK, the style), flags missing production
// essentials in an accent box, notes the gaps to confirm before bulk and
// carries six header cells and the provenance line; the light right part
// shows the cover render (or the front flat of the garment class) on an
// accent disc, labelled with the primary colourway. The missing essentials
// set the document's incomplete mark, which the page furniture prints.
//
// Two texts are held inside the dark panel: a style name too wide at 19 pt
// is set smaller (down to 12 pt, then shortened), and the gaps note starts
// higher under the box so that its lines stay above the rule under it.
#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/number_format.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// PDF paints in call order, so a colour used on the dark part counts only after its background has
// been filled.
constexpr pdf::PdfColour kDot{0.145, 0.161, 0.2};
constexpr pdf::PdfColour kMist{0.72, 0.73, 0.75};
constexpr pdf::PdfColour kCellLabel{0.62, 0.63, 0.66};
constexpr pdf::PdfColour kFooterOnDark{0.55, 0.56, 0.59};
constexpr pdf::PdfColour kHairline{0.32, 0.34, 0.38};
constexpr pdf::PdfColour kBlush{1.0, 0.85, 0.8};
// With the light part's 319.9182 this makes 841.89, the page width. Other numbers follow from it
// and have to change with it: the text width is 40 less on the left and 48 on the right, the dot
// grid stops 12 short of the edge, and the disc centre is the middle of the light part, 521.9718 +
// 159.9591 = 681.9309.
constexpr double kDarkWidth = 521.9718;
constexpr double kTextWidth = 433.9718;
constexpr double kDiscX = 681.9309;
constexpr double kDiscY = 333.3568;

bool blank_or_absent(const std::optional<std::string>& v) {
  return !v || text::is_blank(*v);
}

// The order of the pushes is the order the accent box prints. One entry is enough to mark the
// whole document incomplete, so a condition added here changes more than the cover's text.
std::vector<std::string> missing_essentials(const SnapshotView& s, bool picture_loaded) {
  std::vector<std::string> missing;
  const BomView* fabric = main_fabric_line(s);
  if (!fabric || text::is_blank(fabric->component)) missing.push_back("fabric");
  // Sizes and points of measure are needed together. With both there but a single point, the
  // softer entry below is listed instead, so the two measurement entries never appear at once.
  if (s.size_set.empty() || s.poms.empty()) {
    missing.push_back("size guide");
  } else if (s.poms.size() == 1) {
    missing.push_back("full measurements (chest only)");
  }
  // The test for absent details comes first, because the care text is read through them.
  if (!s.details || blank_or_absent(s.details->care_text_en)) missing.push_back("wash care");
  if (!picture_loaded) missing.push_back("design image");
  return missing;
}

// Entries here are advisory: they go into the note under the box and leave the incomplete mark
// alone.
std::vector<std::string> bulk_gaps(const SnapshotView& s) {
  std::vector<std::string> gaps;
  if (s.colourways.empty()) {
    gaps.push_back("colourways");
  } else {
    // Both flags gather over all colourways, so one colourway without a code, or without a settled
    // dip, lists its entry once for the pack.
    bool codes = false;
    bool dips = false;
    for (const ColourwayView& c : s.colourways) {
      codes = codes || blank_or_absent(c.standard_code);
      // One of the three dips is enough: "rejected", "approved" and an empty status count as
      // settled. The comparison is exact, so another spelling or letter case does not settle a
      // colourway.
      bool settled = false;
      for (const std::string* st :
           {&c.lab_dip_a_status, &c.lab_dip_b_status, &c.lab_dip_c_status}) {
        settled = settled || *st == "approved" || *st == "not_required";
      }
      dips = dips || !settled;
    }
    if (codes) gaps.push_back("colour standard codes");
    if (dips) gaps.push_back("lab-dip approval");
  }
  // A condition stated for the whole pack or on a single point of measure satisfies this check;
  // the loop only ever turns the flag on.
  bool condition = !blank_or_absent(s.measurement_condition);
  for (const PomView& p : s.poms)
    condition = condition || !blank_or_absent(p.measurement_condition);
  if (!condition) gaps.push_back("measurement condition");
  // Without a main fabric line neither entry is listed, since missing_essentials already reports
  // the fabric itself.
  if (const BomView* fabric = main_fabric_line(s)) {
    if (!fabric->gsm) gaps.push_back("GSM");
    if (blank_or_absent(fabric->composition)) gaps.push_back("composition");
  }
  const DetailsView& d = details_or_empty(s);
  // An empty artwork list is ambiguous, so it passes only when the absence of artwork has been
  // confirmed.
  if (s.artwork.empty() && !d.artwork_none_confirmed) gaps.push_back("artwork decision");
  // All three levels are required, and one absent level brings in the whole entry.
  if (!d.aql_critical || !d.aql_major || !d.aql_minor) gaps.push_back("AQL critical/major/minor");
  // Either kind of record counts as a plan; the gap is listed only when both lists are empty.
  if (s.qc_checkpoints.empty() && s.lab_tests.empty()) gaps.push_back("QC / lab-test plan");
  if (s.schedule.empty()) gaps.push_back("sample schedule");
  return gaps;
}

// Width grows in step with the size, so a name 500 points wide at 25 is 380 at 19 and stays there.
// Whole steps from 19 land exactly on 12, where the loop ends whatever the width, and the ellipsis
// deals with what is still too wide.
void draw_style_name(pdf::PdfDocument& doc, const std::string& name) {
  double size = pdf::measure_text_width(name, true, 25) > kTextWidth ? 19 : 25;
  while (size > 12 && pdf::measure_text_width(name, true, size) > kTextWidth) size -= 1;
  pdf::draw_text(doc, 40, 269.28, pdf::PdfFontId::Bold, size, pdf::WHITE,
                 pdf::fit_text_with_ellipsis(name, true, size, kTextWidth), 0);
}

void draw_header_cells(pdf::PdfDocument& doc, const SnapshotView& s,
                       const TechPackRenderInput& input, const PackLabels& labels) {
  const DetailsView* d = s.details ? &*s.details : nullptr;
  // Listed row by row, three to a row; the position is worked out from the index, so reordering
  // the entries moves the cells.
  const std::string cells[6][2] = {
      {"STYLE NO.", labels.style_code},
      {"SEASON", d && d->season_label ? *d->season_label : std::string(kDash)},
      {"VERSION", labels.version_label},
      {"DATE", input.export_date},
      {"SIZE RANGE", s.size_set.empty() ? std::string(kDash) : join_texts(s.size_set, " \u00b7 ")},
      {"STATUS", labels.lifecycle_status}};
  for (int i = 0; i < 6; ++i) {
    // Cell 4 is the second column of the second row: x = 40 + 144.66 = 184.66 and y = 138 - 44 =
    // 94. The integer division i / 3 gives the row.
    const double x = 40 + (i % 3) * 144.6572666666667;
    const double y = 138 - 44 * (i / 3);
    pdf::draw_text(doc, x, y, pdf::PdfFontId::Bold, 7, kCellLabel, cells[i][0], 0.18);
    // The value's width is the column step less 10 points, which keeps neighbouring values apart.
    pdf::draw_text(doc, x, y - 17, pdf::PdfFontId::Bold, 11, pdf::WHITE,
                   pdf::fit_text_with_ellipsis(cells[i][1], true, 11, 134.6572666666667), 0);
  }
}

// A label centred under the picture, shortened to the light panel's width.
void draw_panel_label(pdf::PdfDocument& doc, double y, pdf::PdfFontId font, double size,
                      pdf::PdfColour colour, std::string text, double tracking) {
  // The bold label is fitted with its letter spacing counted. The other fit is not given the
  // tracking, so its limit is 280 rather than 300 to leave room for the spacing added when the
  // text is drawn.
  if (font == pdf::PdfFontId::Bold) {
    text = fit_spaced(text, size, tracking, 300);
  } else {
    text = pdf::fit_text_with_ellipsis(text, false, size, 280);
  }
  draw_centred_text(doc, kDiscX, y, font, size, colour, text, tracking);
}

}  // namespace

// Backgrounds come first, then the dark part's text, then the disc and its picture, because later
// drawing covers earlier. Positions are fixed page coordinates with y growing upwards, not steps
// of the cursor.
void render_cover_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                          const TechPackRenderInput& input, const PackLabels& labels) {
  pdf::begin_pdf_page(doc, "1 \u00b7 Cover & Colourways", "", "", true);
  doc.cursor_y = doc.page_height;

  pdf::set_fill_colour(doc, pdf::INK);
  pdf::fill_rect(doc, 0, 0, kDarkWidth, 595.28);
  pdf::set_fill_colour(doc, pdf::SAND);
  pdf::fill_rect(doc, kDarkWidth, 0, 319.9182, 595.28);
  // Both limits lie 12 points inside the dark part's edges. Starting at 24 with steps of 28, the
  // last column is at x = 500 and the last row at y = 556, 18 by 20 dots.
  for (double y = 24; y < 583.28; y += 28) {
    for (double x = 24; x < 509.9718; x += 28) pdf::fill_circle(doc, x, y, 1.15, kDot);
  }

  pdf::set_fill_colour(doc, pdf::ACCENT);
  pdf::fill_rect(doc, 40, 543.28, 11, 11);
  pdf::draw_text(doc, 59, 545.28, pdf::PdfFontId::Bold, 13, pdf::WHITE, "ORVANTA", 0.35);
  const std::string garment_class = resolve_garment_class(snapshot);
  // The title prints the snapshot's own wording when it has one, while the resolved class is what
  // looks up the sketch further down.
  const std::string class_text = snapshot.garment_class ? *snapshot.garment_class : garment_class;
  pdf::draw_text(doc, 40, 499.28, pdf::PdfFontId::Bold, 10.5, pdf::ACCENT,
                 "TECHNICAL SPECIFICATION  \u00b7  " + text::unicode_upper(class_text), 0.22);
  pdf::draw_text(doc, 37, 413.28, pdf::PdfFontId::Bold, 88, pdf::WHITE, "TECH", 0.01);
  pdf::draw_text(doc, 37, 329.28, pdf::PdfFontId::Bold, 88, pdf::WHITE, "PACK", 0.01);
  pdf::set_fill_colour(doc, pdf::ACCENT);
  pdf::fill_rect(doc, 40, 303.28, 48, 5);
  draw_style_name(doc, labels.style_name);

  std::string style_line = labels.style_code;
  if (snapshot.details && snapshot.details->season_label) {
    style_line += "  |  " + *snapshot.details->season_label;
  }
  style_line += "  |  " + labels.lifecycle_status;
  pdf::draw_text(doc, 40, 249.28, pdf::PdfFontId::Regular, 10.5, kMist,
                 pdf::fit_text_with_ellipsis(style_line, false, 10.5, kTextWidth), 0);

  const AssetView* candidate = cover_picture_asset(snapshot);
  // A linked picture counts only when its image is in the document's store; a link alone still
  // lists "design image" as missing.
  const bool picture_loaded =
      candidate && doc.images != nullptr && doc.images->contains(candidate->asset_id);
  const std::vector<std::string> missing = missing_essentials(snapshot, picture_loaded);
  // Assigned on either outcome, so a pack with nothing missing clears the mark as well.
  doc.incomplete = !missing.empty();
  // The box reaches from 239.28 down to 199.28, so with it the note starts at 185.28, clear of its
  // foot.
  double gaps_top = 219.28;
  if (!missing.empty()) {
    pdf::draw_panel(doc, 40, 239.28, kTextWidth, 40, pdf::ACCENT, std::nullopt);
    pdf::draw_text(doc, 54, 224.28, pdf::PdfFontId::Bold, 11.5, pdf::WHITE,
                   "INCOMPLETE PACK - NOT FOR PRODUCTION", 0.06);
    pdf::draw_text(
        doc, 54, 209.28, pdf::PdfFontId::Regular, 8.5, pdf::WHITE,
        pdf::fit_text_with_ellipsis("Missing: " + join_texts(missing, ", ") +
                                        ". Complete the pack before using it for production.",
                                    false, 8.5, 405.9718),
        0);
    gaps_top = 185.28;
  }
  const std::vector<std::string> gaps = bulk_gaps(snapshot);
  if (!gaps.empty()) {
    auto lines =
        pdf::break_text_lines("Gaps to confirm before bulk (not production blockers for proto): " +
                                  join_texts(gaps, ", ") + ".",
                              false, 8.5, kTextWidth);
    // Starting under the box, three lines stand at 185.28, 173.78 and 162.28, above the rule at
    // 156. A fourth would be at 150.78, below the rule, hence the limit.
    for (size_t i = 0; i < lines.size() && i < 3; ++i) {
      pdf::draw_text(doc, 40, gaps_top - 11.5 * static_cast<double>(i), pdf::PdfFontId::Oblique,
                     8.5, kMist, lines[i], 0);
    }
  }
  pdf::set_stroke_colour(doc, kHairline);
  pdf::stroke_line(doc, 40, 156, 40 + kTextWidth, 156, 0.6);
  draw_header_cells(doc, snapshot, input, labels);
  pdf::draw_text(doc, 40, 34, pdf::PdfFontId::Regular, 7, kFooterOnDark,
                 "Snapshot " + labels.short_hash + "  \u00b7  Export " + input.fingerprint +
                     "  \u00b7  Orvanta PDF v2",
                 0);

  pdf::fill_circle(doc, kDiscX, kDiscY, 148, pdf::ACCENT);
  pdf::set_stroke_colour(doc, pdf::INK);
  pdf::stroke_circle(doc, kDiscX, kDiscY, 130, 0.8);
  pdf::set_stroke_colour(doc, kBlush);
  pdf::stroke_circle(doc, kDiscX, kDiscY, 117, 0.8);

  // Needed even when a picture is drawn, because the lower label names the sketch's class.
  const flats::FlatSketch sketch = flats::lookup_flat_sketch(garment_class);
  const ColourwayView* primary = primary_colourway(snapshot);
  std::string label = "FRONT VIEW  \u00b7  " +
                      (primary ? text::unicode_upper(primary->name) : std::string("NO COLOURWAY"));
  bool drawn = false;
  if (candidate) {
    // The 256 by 336 frame is centred on the disc: 681.9309 - 128 and 333.3568 + 168 give its left
    // and top edges. An empty result leaves the flag false, and the flat is drawn instead.
    drawn =
        pdf::draw_image_fitted(doc, candidate->asset_id, 553.9309, 501.3568, 256, 336).has_value();
    // The picture's caption, or else its original name, replaces the colourway label only once the
    // picture is really on the page; the flat keeps the colourway label.
    if (drawn && candidate->caption) {
      label = text::unicode_upper(*candidate->caption);
    } else if (drawn && candidate->original_name) {
      label = text::unicode_upper(*candidate->original_name);
    }
  }
  // Inside the inner ring, so that no sleeve end crosses the rings or leaves the disc.
  if (!drawn) {
    flats::draw_flat_view_at(doc, sketch.front,
                             flats::fit_flat_view_in_circle(sketch.front, kDiscX, kDiscY, 108),
                             pdf::WHITE);
  }
  draw_panel_label(doc, 56, pdf::PdfFontId::Bold, 7.5, pdf::MUTED, label, 0.18);
  draw_panel_label(doc, 40, pdf::PdfFontId::Regular, 7, pdf::FOOTER_GREY,
                   "Technical flat \u2014 " + sketch.garment_class + " front view (T-pose)", 0.04);
  doc.cursor_y = 58;
}

}  // namespace loomaris::lab
