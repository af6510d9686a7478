// 7 · Colourways & Artwork: up to four colourway cards on the left, the
// artwork placement panel with both flats in the garment colour and the
// placement table on the right, and all colourways as a table on a
// continuation page when there are more than four.
//
// On a card the reference lines sit under the second line of the colour
// standard, not 3 pt below it.
#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/number_format.hpp"
#include "pdf/table.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

// Takes the separator from the caller because one cell can mix them: placement_cell joins most
// facts with a dot but starts durability on a new line.
void append_piece(std::string& text, const std::string& piece, std::string_view separator) {
  if (!text.empty()) text += separator;
  text += piece;
}

// Returns an empty string when neither part is recorded. The card turns that into a sentence,
// while the table of all colourways shows it as a blank cell.
std::string standard_text(const ColourwayView& c) {
  if (c.standard_system && c.standard_code) return *c.standard_system + " " + *c.standard_code;
  if (c.standard_system) return *c.standard_system;
  if (c.standard_code) return *c.standard_code;
  return {};
}

// The order matters because the card shows at most two lines of this text: what comes last is cut
// first, so the hex stands before the swatch and the shade tolerance.
std::string reference_text(const ColourwayView& c) {
  std::string text;
  if (c.hex) append_piece(text, "hex " + *c.hex + " (screen guide only)", "  |  ");
  if (c.swatch_ref) append_piece(text, "swatch " + *c.swatch_ref, "  |  ");
  if (c.shade_tolerance) append_piece(text, "shade tolerance " + *c.shade_tolerance, "  |  ");
  return text;
}

// Up to the first two lines of the text, from the first baseline down.
void draw_two_lines(pdf::PdfDocument& doc, double x, double y, double step, pdf::PdfFontId font,
                    double size, pdf::PdfColour colour, const std::string& text) {
  // 153 is the inner width of a card, 181 less a margin of 14 on both sides. The bold flag has to
  // follow the font, since the lines are measured with it.
  auto lines = pdf::break_text_lines(text, font == pdf::PdfFontId::Bold, size, 153);
  // Further lines are dropped because the next block of the card sits at a fixed height. Page y
  // grows upwards, so the second baseline is y minus one step.
  for (size_t i = 0; i < lines.size() && i < 2; ++i) {
    pdf::draw_text(doc, x, y - step * static_cast<double>(i), font, size, colour, lines[i], 0);
  }
}

// Places card i in a grid of two by two: an even i goes left, and i / 2 is whole-number division
// that gives the row. Card 3 lands at x 235 with its top at 487.28 - 221.64 = 265.64 and ends at
// 58. An index of 4 or more would fall below that, so the caller stops at four.
void draw_colourway_card(pdf::PdfDocument& doc, const ColourwayView& c, size_t i) {
  const double x = i % 2 == 0 ? 40 : 235;
  const double top = 487.28 - static_cast<double>(i / 2) * 221.64;
  pdf::draw_panel(doc, x, top, 181, 207.64, pdf::WHITE, pdf::RULE);
  // A colourway without a hex and one whose hex cannot be parsed both end up with no colour here,
  // and the swatch is then filled with SAND.
  std::optional<pdf::PdfColour> colour = c.hex ? pdf::parse_hex_colour(*c.hex) : std::nullopt;
  pdf::set_fill_colour(doc, colour.value_or(pdf::SAND));
  pdf::set_stroke_colour(doc, pdf::RULE);
  pdf::rounded_rect_path(doc, x + 14, top - 86, 153, 72, 8);
  // "B" fills and strokes the current path, so both colours and the rounded rectangle have to be
  // in place before this line.
  pdf::append_content_line(doc, "0.75 w B");
  pdf::draw_text(
      doc, x + 14, top - 108, pdf::PdfFontId::Bold, 11, pdf::INK,
      pdf::fit_text_with_ellipsis(c.name + (c.is_primary ? " (primary)" : ""), true, 11, 153), 0);
  std::string standard = standard_text(c);
  // The blocks below have fixed baselines: the standard at 124 and 135 under the top, the
  // references at 148 and 157.5, the note at 167.64, the lab dips at 181.64 and 192.64. A larger
  // step or a third line in one block would run into the next.
  draw_two_lines(doc, x + 14, top - 124, 11, pdf::PdfFontId::Regular, 8.5, pdf::MUTED,
                 standard.empty() ? "Colour standard not recorded" : standard);
  draw_two_lines(doc, x + 14, top - 148, 9.5, pdf::PdfFontId::Regular, 7.5, pdf::FOOTER_GREY,
                 reference_text(c));
  // The note is fitted to a single line, and the lab dips keep their place whether or not there is
  // a note.
  if (c.lab_dip_note) {
    pdf::draw_text(doc, x + 14, top - 167.64, pdf::PdfFontId::Oblique, 7.5, pdf::FOOTER_GREY,
                   pdf::fit_text_with_ellipsis(*c.lab_dip_note, false, 7.5, 153), 0);
  }
  draw_two_lines(doc, x + 14, top - 181.64, 11, pdf::PdfFontId::Regular, 8, pdf::MUTED,
                 "lab dips A " + c.lab_dip_a_status + " / B " + c.lab_dip_b_status + " / C " +
                     c.lab_dip_c_status);
}

// The size needs both width and height; one alone is not shown. The colour count joins whichever
// line is current, so "Print" with 20 x 15 cm and 3 colours gives "20 x 15 cm · 3 colour(s)" on
// the second line, and without a size the count follows "Print" directly.
std::string technique_cell(const ArtworkView& a) {
  std::string cell = a.technique;
  if (a.motif_name) cell += " \u2014 " + *a.motif_name;
  if (a.width_value && a.height_value) {
    cell += "\n" + pdf::format_decimal_trimmed(*a.width_value) + " x " +
            pdf::format_decimal_trimmed(*a.height_value) + " " + a.size_unit.value_or("");
  }
  if (a.colour_count) cell += " \u00b7 " + text::int_to_text(*a.colour_count) + " colour(s)";
  if (a.colour_refs) cell += "\ncolours: " + *a.colour_refs;
  return cell;
}

std::string placement_cell(const ArtworkView& a) {
  std::string cell;
  if (a.placement_text) append_piece(cell, *a.placement_text, " \u00b7 ");
  // The distance is measured from the landmark, so it is printed only inside this branch. Landmark
  // "collar seam" and distance 7 give "anchored at collar seam, 7 below".
  if (a.anchor_landmark) {
    std::string anchored = "anchored at " + *a.anchor_landmark;
    if (a.distance_from_landmark) {
      anchored += ", " + pdf::format_decimal_trimmed(*a.distance_from_landmark) + " below";
    }
    append_piece(cell, anchored, " \u00b7 ");
  }
  if (a.placement_tolerance) {
    append_piece(cell,
                 "placement tolerance \u00b1" + pdf::format_decimal_trimmed(*a.placement_tolerance),
                 " \u00b7 ");
  }
  if (a.size_tolerance_pct) {
    append_piece(cell,
                 "size tolerance \u00b1" + pdf::format_decimal_trimmed(*a.size_tolerance_pct) + "%",
                 " \u00b7 ");
  }
  if (a.stitch_count_est) {
    append_piece(cell, "est. " + text::int_to_text(*a.stitch_count_est) + " stitches", " \u00b7 ");
  }
  if (a.backing) append_piece(cell, "backing: " + *a.backing, " \u00b7 ");
  if (a.durability) append_piece(cell, "Durability: " + *a.durability, "\n");
  return cell;
}

void draw_artwork_panel(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  pdf::draw_panel(doc, 430, 487.28, 371.89, 238, pdf::PANEL, pdf::RULE);
  const double below = pdf::draw_section_heading(doc, 446, 473.28, "Artwork placement");
  const flats::FlatSketch sketch = flats::lookup_flat_sketch(resolve_garment_class(snapshot));
  const ColourwayView* garment = primary_colourway(snapshot);
  // The garment pointer is tested before its hex is read. With no colourway, no hex or a hex that
  // cannot be parsed, the flats are drawn in white, unlike the card's sand swatch.
  std::optional<pdf::PdfColour> fill =
      garment && garment->hex ? pdf::parse_hex_colour(*garment->hex) : std::nullopt;
  for (int v = 0; v < 2; ++v) {
    // Each view is 163.945 wide and the step is 175.945, which leaves 12 between them. The back
    // view starts at 621.945 and ends at 785.89, 16 inside the panel's right edge.
    const double left = 446 + v * 175.945;
    const std::string label = v == 0 ? "FRONT VIEW" : "BACK VIEW";
    // Measured with the same size and letter spacing as the drawing call below, so that taking
    // half of it from the view's centre, 81.9725 in, centres the label.
    const double w = pdf::spaced_text_width(label, true, 7.5, 0.2);
    pdf::draw_text(doc, left + 81.9725 - w / 2, below - 8, pdf::PdfFontId::Bold, 7.5, pdf::MUTED,
                   label, 0.2);
    flats::draw_flat_view(doc, v == 0 ? sketch.front : sketch.back, left, below - 16, 163.945, 168,
                          fill.value_or(pdf::WHITE));
  }
}

void draw_artwork_table(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  if (snapshot.artwork.empty()) {
    pdf::draw_panel(doc, 430, 235.28, 371.89, 177.28, pdf::WHITE, pdf::RULE);
    const double below = pdf::draw_section_heading(doc, 446, 221.28, "Artwork");
    // An empty list has two meanings, and the page must keep them apart: a confirmed plain
    // garment, or artwork still undecided. A snapshot without details counts as undecided.
    const bool none = snapshot.details && snapshot.details->artwork_none_confirmed;
    pdf::draw_wrapped_text(
        doc, 446, below - 6, 339.89,
        none ? "No artwork on this style \u2014 confirmed plain garment."
             : "No artwork placements recorded \u2014 not yet decided (blank does "
               "not mean none).",
        pdf::PdfFontId::Regular, 9, pdf::INK);
    return;
  }
  std::vector<pdf::TableRow> rows;
  for (const ArtworkView& a : snapshot.artwork) {
    rows.push_back({technique_cell(a), placement_cell(a)});
  }
  pdf::TableStyle style;
  style.min_row_height = 30;
  // The widths add up to 371.89, the width of the artwork panel above, and the table starts 14
  // below that panel's lower edge at 249.28.
  pdf::draw_table_at(doc, 430, 235.28,
                     {{150, pdf::ColumnAlign::Left}, {221.89, pdf::ColumnAlign::Left}},
                     {"Technique", "Placement"}, rows, style);
}

}  // namespace

void render_colourways_artwork_section(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  pdf::begin_pdf_page(
      doc, "7 \u00b7 Artwork, Labels, Care, Packaging & QC", "Colourways & Artwork",
      "Physical colour standard and approved lab dip govern  |  screen hex is a guide "
      "only",
      false);
  // Only the left side depends on the colourways; the artwork panel and table are drawn in either
  // case.
  if (snapshot.colourways.empty()) {
    pdf::draw_panel(doc, 40, 487.28, 376, 150, pdf::PANEL, pdf::RULE);
    const double below = pdf::draw_section_heading(doc, 56, 473.28, "Colourways");
    pdf::draw_wrapped_text(
        doc, 56, below - 6, 344,
        "No colourways recorded \u2014 add at least one colourway with its colour "
        "standard (e.g. Pantone TCX) before bulk.",
        pdf::PdfFontId::Oblique, 9, pdf::MUTED);
  } else {
    for (size_t i = 0; i < snapshot.colourways.size() && i < 4; ++i) {
      draw_colourway_card(doc, snapshot.colourways[i], i);
    }
  }
  draw_artwork_panel(doc, snapshot);
  draw_artwork_table(doc, snapshot);
  // The blocks above are placed by fixed coordinates, so the cursor is set by hand to 58, the
  // lower edge of the second row of cards.
  doc.cursor_y = 58;
  // Up to four colourways are already on their cards. From five on, the table lists them all
  // again, including the first four, and shows the standard without the card's limit of two lines.
  if (snapshot.colourways.size() < 5) return;
  pdf::begin_continuation_page(doc);
  pdf::draw_section_heading(doc, doc.margin, doc.cursor_y, "Colourways (all)");
  // The heading was drawn at the cursor, so the cursor is moved 28 down before the table, which is
  // given no y of its own.
  doc.cursor_y -= 28;
  doc.row_index = 0;
  std::vector<pdf::TableRow> rows;
  for (const ColourwayView& c : snapshot.colourways) {
    rows.push_back(
        {c.name, standard_text(c), c.hex.value_or(""),
         "A " + c.lab_dip_a_status + " / B " + c.lab_dip_b_status + " / C " + c.lab_dip_c_status});
  }
  pdf::draw_table(doc, {{190}, {220}, {120, pdf::ColumnAlign::Center}, {232}},
                  {"Colourway", "Standard", "Hex", "Lab dips"}, rows, 8.5);
}

}  // namespace loomaris::lab
