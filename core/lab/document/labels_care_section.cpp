// 7 · Labels, Care & Packaging: three panels of label/value rows from the
// version details with their drawn mock-ups: the main label and the hangtag,
// the care texts and the care label, the packing facts and the size ratio
// chart. Rows and care paragraphs that do not fit their column continue on a
// continuation page (column_flow.hpp); a mock-up is drawn where its room is
// and left out otherwise.
#include <cmath>

#include "lab/document/column_flow.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "pdf/drawing.hpp"
#include "pdf/number_format.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

constexpr pdf::PdfColour kLightGrey{0.78, 0.79, 0.81};
constexpr std::string_view kBrand = "ORVANTA";
// Three columns of this width start at 40, 298.63 and 557.26, which leaves gaps of 14 and ends the
// last one at 801.89.
constexpr double kColumnWidth = 244.63;
// The rows keep 8 clear on either side of the panel. Texts and drawings keep 16, hence the width
// 212.63 used for them below.
constexpr double kRowsWidth = 228.63;

// The order of the entries is the order shown, both in the "Ratio" row and in the chart.
struct RatioEntry {
  std::string size;
  double ratio = 0;
};

double number_or_zero(const Json& v) {
  return v.is_number() ? v.get<double>() : 0.0;
}

// Accepts a ratio stored by size name or as a plain list; anything else, or an empty one, gives no
// entries. By name, the pack's sizes come first in their own order, then the remaining keys: with
// sizes S and M, the ratio {M: 2, S: 1, XL: 3} gives S 1, M 2, XL 3.
std::vector<RatioEntry> ratio_entries(const SnapshotView& snapshot, const Json& ratio) {
  std::vector<RatioEntry> entries;
  if (ratio.is_object() && !ratio.empty()) {
    for (const std::string& size : snapshot.size_set) {
      auto found = ratio.find(size);
      // A size whose value is not a number is passed over here; the loop below then finds its key
      // not taken and adds it at the end with 0, so it still shows.
      if (found != ratio.end() && found->is_number())
        entries.push_back({size, found->get<double>()});
    }
    for (const auto& [key, value] : ratio.items()) {
      bool taken = false;
      for (const RatioEntry& e : entries) taken = taken || e.size == key;
      if (!taken) entries.push_back({key, number_or_zero(value)});
    }
  } else if (ratio.is_array() && !ratio.empty()) {
    for (size_t i = 0; i < ratio.size(); ++i) {
      // A list is matched to the sizes by position. Values beyond the last size are named by their
      // place: with sizes S and M, the third value is called "3".
      std::string name =
          i < snapshot.size_set.size() ? snapshot.size_set[i] : text::uint_to_text(i + 1);
      entries.push_back({name, number_or_zero(ratio[i])});
    }
  }
  return entries;
}

// Every weight with its unit; a pack that stores none is in kilograms, the
// unit its care form shows for it.
std::string weights_text(const DetailsView& d) {
  const std::string unit =
      " " + (d.weight_unit && !text::is_blank(*d.weight_unit) ? *d.weight_unit : "kg");
  // Reads the value without a test, so it may be called only where the weight is known to be
  // present.
  auto weight = [&](const std::optional<double>& value) {
    return pdf::format_decimal_trimmed(*value) + unit;
  };
  // With both weights the unit is written once, after the second: "N.W. 8.5 / G.W. 9.5 kg".
  if (d.net_weight_value && d.gross_weight_value) {
    return "N.W. " + pdf::format_decimal_trimmed(*d.net_weight_value) + " / G.W. " +
           weight(d.gross_weight_value);
  }
  if (d.net_weight_value) return "N.W. " + weight(d.net_weight_value);
  if (d.gross_weight_value) return "G.W. " + weight(d.gross_weight_value);
  return std::string(kDash);
}

// The colour stays set after the fill, and the ratio chart relies on that for the feet of its
// bars.
void fill_rounded(pdf::PdfDocument& doc, double x, double y, double w, double h, double r,
                  pdf::PdfColour colour) {
  pdf::set_fill_colour(doc, colour);
  pdf::rounded_rect_path(doc, x, y, w, h, r);
  pdf::append_content_line(doc, "f");
}

// A column panel of the page: 244.63 wide from the top of the content down
// to the bottom limit, its heading 16 in.
FlowColumn panel_column(double x, pdf::PdfColour fill, std::string heading) {
  FlowColumn column;
  column.x = x;
  column.width = kColumnWidth;
  column.fill = fill;
  column.outline = pdf::RULE;
  column.heading = std::move(heading);
  column.heading_x = x + 16;
  return column;
}

// The drawing steps keep a reference to this object, so it must stay alive and in place until the
// column flow has run.
struct PageFacts {
  const SnapshotView& snapshot;
  const DetailsView& details;
  std::string style_code;
  std::string size_word;  // the base size, or "SIZE"
  std::string care_text;
};

// Only queues the steps; nothing is drawn until the flow runs them in this order. Each step
// receives the current height as y and lowers it by what it used.
FlowColumn labels_column(const PageFacts& f) {
  FlowColumn column = panel_column(40, pdf::WHITE, "Labels");
  const DetailsView& d = f.details;
  column.steps.push_back(drawing_step(
      [](double) { return true; },
      [&f](pdf::PdfDocument& doc, double& y) {
        const double y0 = y;
        fill_rounded(doc, 56, y0 - 64, 212.63, 56, 8, pdf::INK);
        draw_centred_text(doc, 162.315, y0 - 30, pdf::PdfFontId::Bold, 11, pdf::WHITE, kBrand,
                          0.35);
        pdf::set_fill_colour(doc, pdf::ACCENT);
        pdf::fill_rect(doc, 148.315, y0 - 40, 28, 2.5);
        draw_centred_text(doc, 162.315, y0 - 54, pdf::PdfFontId::Regular, 7.5, kLightGrey,
                          fit_spaced(f.style_code + "  \u00b7  " + f.size_word, 7.5, 0.18, 196),
                          0.18);
        y = y0 - 76;
      }));
  // This step always reports itself finished, so label images that find no room are left out and
  // not carried to a continuation page.
  column.steps.push_back([&f](pdf::PdfDocument& doc, FlowColumn& col, double& y) {
    for (const AssetView& asset : f.snapshot.assets) {
      if (asset.role != "label" || doc.images == nullptr || !doc.images->contains(asset.asset_id)) {
        continue;
      }
      // An image is placed only while y is above 288. From y = 300 one image is drawn and y falls
      // to 184, which ends the loop.
      if (!(y - 110 > 178)) break;
      pdf::draw_image_fitted(doc, asset.asset_id, 56, y, 212.63, 96);
      // The stored file name stands in for a missing caption. With neither, the image still takes
      // its full 116, so the spacing stays even.
      std::optional<std::string> caption = asset.caption ? asset.caption : asset.original_name;
      if (caption) {
        draw_centred_text(doc, 162.315, y - 106, pdf::PdfFontId::Oblique, 7.5, pdf::MUTED,
                          pdf::fit_text_with_ellipsis(*caption, false, 7.5, 212.63), 0);
      }
      y -= 116;
      // drawing_step hands its callback no column, but this step works on the column directly and
      // has to record the drawing itself.
      col.drawn_on_page = true;
    }
    return true;
  });
  column.steps.push_back(rows_step({{"Main label", text_or_dash(d.main_label_spec)},
                                    {"Care label", text_or_dash(d.care_label_spec)},
                                    {"Hangtag spec", text_or_dash(d.hangtag_spec)},
                                    {"Hangtag position", text_or_dash(d.hangtag_position)},
                                    {"Barcode", text_or_dash(d.barcode_spec)}},
                                   48, kRowsWidth, 100, 4));
  column.steps.push_back(drawing_step(
      [](double y) { return (y - 16) - 132 > 66; },
      [&f](pdf::PdfDocument& doc, double& y) {
        const double v = y - 16;
        fill_rounded(doc, 56, v - 132, 74, 132, 10, pdf::INK);
        pdf::fill_circle(doc, 93, v - 16, 6, pdf::PANEL);
        pdf::set_fill_colour(doc, pdf::ACCENT);
        pdf::fill_rect(doc, 56, v - 44, 74, 5);
        draw_centred_text(doc, 93, v - 66, pdf::PdfFontId::Bold, 8, pdf::WHITE, kBrand, 0.22);
        // The tag is 74 wide and its texts are fitted to 66, which leaves 4 at each edge.
        draw_centred_text(doc, 93, v - 84, pdf::PdfFontId::Regular, 7, kLightGrey,
                          fit_spaced(f.style_code, 7, 0.14, 66), 0.14);
        draw_centred_text(doc, 93, v - 112, pdf::PdfFontId::Bold, 10, pdf::WHITE,
                          fit_spaced(f.size_word, 10, 0.1, 66), 0.1);
        pdf::draw_wrapped_text(
            doc, 144, v - 8, 124.63,
            "Hangtag at the recorded position; barcode per size and colourway.     "
            "         Main label centred at back neck, care label in the side seam.",
            pdf::PdfFontId::Regular, 8.5, pdf::MUTED);
        y = v - 132;
      }));
  return column;
}

// The recorded facts come first and the mock-up last, so that the drawing gets only the room the
// texts leave.
FlowColumn care_column(const PageFacts& f) {
  FlowColumn column = panel_column(298.63, pdf::PANEL, "Care");
  const DetailsView& d = f.details;
  column.steps.push_back(
      rows_step({{"Fibre content", text_or_dash(d.fibre_content)},
                 {"Origin", text_or_dash(d.origin_country)},
                 {"Care symbols", d.care_symbols.empty() ? std::string(kDash)
                                                         : join_texts(d.care_symbols, " \u00b7 ")}},
                306.63, kRowsWidth, 100, 4));
  column.steps.push_back(
      text_step(f.care_text, 314.63, 212.63, pdf::PdfFontId::Regular, 9.5, pdf::INK, 10));
  // The second care text and the shrinkage row below are left out when absent, unlike the rows
  // above, which show a dash.
  if (d.care_text_bn) {
    column.steps.push_back(
        text_step(*d.care_text_bn, 314.63, 212.63, pdf::PdfFontId::Regular, 9, pdf::MUTED, 6));
  }
  if (d.shrinkage_max_pct) {
    column.steps.push_back(
        rows_step({{"Max shrinkage", pdf::format_decimal_trimmed(*d.shrinkage_max_pct) + "%"}},
                  306.63, kRowsWidth, 92, 10));
  }
  column.steps.push_back(drawing_step(
      [](double y) { return (y - 18) - 118 > 66; },
      [&f](pdf::PdfDocument& doc, double& y) {
        const double b = y - 18;
        pdf::draw_panel(doc, 314.63, b, 212.63, 118, pdf::WHITE, pdf::RULE);
        draw_centred_text(doc, 420.945, b - 24, pdf::PdfFontId::Bold, 8, pdf::INK, kBrand, 0.3);
        draw_centred_text(
            doc, 420.945, b - 42, pdf::PdfFontId::Regular, 8, pdf::MUTED,
            pdf::fit_text_with_ellipsis(text_or_dash(f.details.fibre_content), false, 8, 196.63),
            0);
        auto lines = pdf::break_text_lines(f.care_text, false, 7.5, 180.63);
        // The mock-up shows at most the first three lines, at b - 58, b - 68.5 and b - 79, which
        // keeps them clear of the symbols at b - 104. The whole text stands in the column above.
        for (size_t i = 0; i < lines.size() && i < 3; ++i) {
          draw_centred_text(doc, 420.945, b - 58 - 10.5 * static_cast<double>(i),
                            pdf::PdfFontId::Regular, 7.5, pdf::MUTED, lines[i], 0);
        }
        if (!f.details.care_symbols.empty()) {
          std::string symbols = pdf::ellipsize_label(
              text::unicode_upper(join_texts(f.details.care_symbols, "  \u00b7  ")), 0.08, 180.63);
          draw_centred_text(doc, 420.945, b - 104, pdf::PdfFontId::Bold, 7, pdf::ACCENT, symbols,
                            0.08);
        }
        y = b - 118;
      }));
  return column;
}

// The bars stand on a fixed line at 88 and grow towards y, so a higher y gives a taller chart.
// There must be at least one entry, because the width is divided by their number; the caller
// queues the chart only then.
void draw_ratio_chart(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                      const std::vector<RatioEntry>& entries, double y) {
  const double t = y - 16;
  pdf::draw_text(doc, 573.26, t, pdf::PdfFontId::Bold, 7.5, pdf::MUTED, "SIZE RATIO", 0.16);
  const double n = static_cast<double>(entries.size());
  const double slot = 212.63 / n;
  // Four sizes give slots of about 53.2 and bars of 30.8; with two sizes the share would be 61.7,
  // and the cap of 34 applies.
  const double bar = std::min(0.58 * slot, 34.0);
  // The 34 keeps the tallest bar and the number above it below the heading. The caller's test (y
  // above 176) keeps this height above 38.
  const double height = t - 34 - 88;
  // Starting at 1 avoids a division by zero when every ratio is 0.
  double most = 1.0;
  for (const RatioEntry& e : entries) {
    if (!std::isnan(e.ratio)) most = std::max(most, e.ratio);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const RatioEntry& e = entries[i];
    const double xc = 573.26 + slot * static_cast<double>(i) + slot / 2;
    // Heights are relative to the largest ratio: with 162 available, ratios 1 and 2 give 81 and
    // 162. A ratio of 0 still gets a stub of 4, so its size remains visible.
    const double h = std::max(e.ratio * height / most, 4.0);
    const bool base = snapshot.base_size && *snapshot.base_size == e.size;
    fill_rounded(doc, xc - bar / 2, 88, bar, h, 4, base ? pdf::ACCENT : pdf::INK);
    // Squares the rounded corners at the foot, in the colour the bar left set; setting another
    // colour between the two calls would show here.
    pdf::fill_rect(doc, xc - bar / 2, 88, bar, 5);
    draw_centred_text(doc, xc, 88 + h + 6, pdf::PdfFontId::Bold, 9, pdf::INK,
                      pdf::format_decimal_trimmed(e.ratio), 0);
    // Many sizes make narrow slots: a name wider than its slot is set smaller.
    const double name_width = pdf::spaced_text_width(e.size, true, 7.5, 0.08);
    // The width shrinks in step with the size, so one proportion is enough: a name 40 wide in a
    // slot of 30 is set at 5.25 pt. Below 4 pt it shrinks no further.
    const double name_size =
        name_width > slot - 2 ? std::max(4.0, 7.5 * (slot - 2) / name_width) : 7.5;
    draw_centred_text(doc, xc, 75, pdf::PdfFontId::Bold, name_size, pdf::MUTED, e.size, 0.08);
  }
  pdf::set_stroke_colour(doc, pdf::RULE);
  pdf::stroke_line(doc, 573.26, 88, 785.89, 88, 0.6);
}

FlowColumn packaging_column(const PageFacts& f, const std::vector<RatioEntry>& entries) {
  FlowColumn column = panel_column(557.26, pdf::WHITE, "Packaging");
  const DetailsView& d = f.details;
  std::vector<std::string> ratio_parts;
  double sum = 0;
  for (const RatioEntry& e : entries) {
    ratio_parts.push_back(e.size + " " + pdf::format_decimal_trimmed(e.ratio));
    sum += e.ratio;
  }
  column.steps.push_back(rows_step(
      {{"Fold method", text_or_dash(d.fold_method)},
       {"Folded dims", text_or_dash(d.folded_dimensions)},
       {"Polybag", text_or_dash(d.polybag_spec)},
       {"Pcs per carton",
        d.pcs_per_carton ? pdf::format_plain_integer(*d.pcs_per_carton) : std::string(kDash)},
       {"Carton", text_or_dash(d.carton_spec)},
       {"Carton marks", text_or_dash(d.carton_marks)},
       {"Weights", weights_text(d)},
       {"Ratio", ratio_parts.empty() ? std::string(kDash) : join_texts(ratio_parts, " \u00b7 ")}},
      565.26, kRowsWidth, 100, 4));
  // Compares the carton with the ratio only if both are known. A count that is a multiple of the
  // sum passes: with ratios summing to 6, 24 pieces give no note, while 20 leave a remainder of 2
  // and do.
  if (d.pcs_per_carton && sum > 0) {
    const int64_t s = text::saturating_double_to_i64(sum);
    // Protects the remainder below from a zero divisor when a small sum becomes 0 as a whole
    // number. Dividing by 1 leaves no remainder, so sums under 2 never raise the note.
    const int64_t divisor = s >= 2 ? s : 1;
    if (*d.pcs_per_carton != s && *d.pcs_per_carton % divisor != 0) {
      column.steps.push_back(
          text_step("Check ratio basis: ratio sums to " + text::int_to_text(s) +
                        " but pcs per carton is " + text::int_to_text(*d.pcs_per_carton) + ".",
                    573.26, 212.63, pdf::PdfFontId::Oblique, 8.5, pdf::ACCENT, 8));
    }
  }
  if (!entries.empty()) {
    // The step keeps references to the facts and the entries, so both must outlive the flow.
    column.steps.push_back(drawing_step([](double y) { return y - 118 > 58; },
                                        [&f, &entries](pdf::PdfDocument& doc, double& y) {
                                          draw_ratio_chart(doc, f.snapshot, entries, y);
                                          // The chart always reaches down to the foot of the
                                          // column, whatever height it began at, so it uses up all
                                          // the room that is left.
                                          y = 58;
                                        }));
  }
  return column;
}

}  // namespace

void render_labels_care_packaging_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                                          const PackLabels& labels) {
  pdf::begin_pdf_page(doc, "7 \u00b7 Artwork, Labels, Care, Packaging & QC",
                      "Labels, Care & Packaging", style_subtitle_line(snapshot, labels), false);
  const DetailsView& details = details_or_empty(snapshot);
  const PageFacts facts{snapshot, details, labels.style_code, snapshot.base_size.value_or("SIZE"),
                        details.care_text_en.value_or("No care text selected.")};
  // Kept in a local until the function ends, because the chart step reads it during the flow.
  const std::vector<RatioEntry> entries = ratio_entries(snapshot, details.production_ratio);
  std::vector<FlowColumn> columns;
  columns.push_back(labels_column(facts));
  columns.push_back(care_column(facts));
  columns.push_back(packaging_column(facts, entries));
  // All drawing of the three columns happens in this call, while the facts and the entries are
  // still alive.
  run_column_flow(doc, columns);
  // The steps work with their own heights, so the page's cursor is set by hand to the content's
  // bottom limit.
  doc.cursor_y = 58;
}

}  // namespace loomaris::lab
