// 3 · Technical Flats & Callouts: the front and back flats of the garment
// class (or the linked photos of them) with numbered callout badges, the
// construction key that explains each front and back callout, the Fabric,
// Construction and Finishing boxes, and then the detail callouts and the
// reference images on continuation pages.
//
// Nothing of it is left out for want of room: when the key does not fit
// beside the flats it becomes a table on a continuation page and the boxes,
// detail callouts and reference images follow it; boxes whose lines do not
// fit their place under the flats are drawn as tall as their lines on a
// continuation page.
#include <algorithm>

#include "flats/flat_drawing.hpp"
#include "flats/flat_sketch.hpp"
#include "flats/marks.hpp"
#include "lab/document/flat_marks.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "lab/main_fabric.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/number_format.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::lab {

namespace {

// The step is the width plus a 14 point gap, and the text width is the width less 14 points on
// either side. The three change together.
constexpr double kBoxWidth = 173.29666666666665;
constexpr double kBoxStep = 187.29666666666665;
// From the top at 157.28 this ends at 58, level with the foot of the construction key's panel.
constexpr double kBoxHeight = 99.28;
constexpr double kBoxTextWidth = 145.29666666666665;

// One recorded callout is enough to switch off the garment class's numbered list; the two are not
// merged.
std::vector<CalloutView> working_callouts(const SnapshotView& snapshot,
                                          const flats::FlatSketch& sketch) {
  if (!snapshot.callouts.empty()) return snapshot.callouts;
  std::vector<CalloutView> list;
  for (const flats::NumberedCallout& n : flats::number_flat_callouts(sketch.garment_class)) {
    // Only the code, view, feature and position are filled in, since the class's list describes
    // the sketch and not this pack's operations or BOM.
    CalloutView c;
    c.callout_code = n.callout_code;
    c.view = n.view;
    c.feature = n.feature;
    c.x = n.x;
    c.y = n.y;
    list.push_back(std::move(c));
  }
  return list;
}

// Separates a callout tied to one of the snapshot's pictures from one whose asset id matches
// nothing there.
bool names_an_asset(const SnapshotView& snapshot, int64_t id) {
  return std::any_of(snapshot.assets.begin(), snapshot.assets.end(),
                     [&](const AssetView& a) { return a.asset_id == id; });
}

// Draws one view, j being 0 for the front and 1 for the back. A linked photo takes callouts by
// asset id, while the drawn flat takes them by view, so the same callout can appear on one and not
// on the other.
void draw_flat_panel(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                     const flats::FlatSketch& sketch, const std::vector<CalloutView>& callouts,
                     int j) {
  const bool front = j == 0;
  const std::string view = front ? "front" : "back";
  // The step of 273.945 is the panel's width of 259.945 plus a 14 point gap.
  const double x = 40 + j * 273.945;
  pdf::draw_panel(doc, x, 487.28, 259.945, 316, pdf::PANEL, pdf::RULE);
  draw_centred_text(doc, x + 129.9725, 465.28, pdf::PdfFontId::Bold, 8, pdf::MUTED,
                    front ? "FRONT VIEW" : "BACK VIEW", 0.22);
  const std::string role = front ? "flat_front" : "flat_back";
  // The first asset with the role is used; later ones with the same role are not tried, even if
  // this one cannot be drawn.
  auto photo = std::find_if(snapshot.assets.begin(), snapshot.assets.end(),
                            [&](const AssetView& a) { return a.role == role; });
  // Holds the rectangle the picture really covers, which may be smaller than the frame offered. It
  // stays empty without a photo or when the photo cannot be drawn, and then the flat is drawn.
  std::optional<pdf::PdfRect> placed;
  if (photo != snapshot.assets.end()) {
    placed = pdf::draw_image_fitted(doc, photo->asset_id, x + 14, 453.28, 231.945, 250);
  }
  if (placed) {
    const double cx = placed->x + placed->width / 2;
    const double cy = placed->y + placed->height / 2;
    for (const CalloutView& c : callouts) {
      // The coordinates refer to this one picture, so a callout without an asset id, or with
      // another one, gets no badge here.
      if (c.asset_id != photo->asset_id || !c.x || !c.y) continue;
      // Values beyond the picture are held at its edge: 120 becomes 1.2 and then 1.
      const double xf = std::clamp(frame_fraction(*c.x), 0.0, 1.0);
      const double yf = std::clamp(frame_fraction(*c.y), 0.0, 1.0);
      // Callouts measure y from the top and the page from the bottom, so it is turned over: with
      // the picture's foot at 203.28, a height of 250 and yf = 0.25, the badge goes to 203.28 +
      // 250 - 62.5 = 390.78.
      flats::place_callout_badge(doc, placed->x + xf * placed->width,
                                 placed->y + placed->height - yf * placed->height, cx, cy,
                                 c.callout_code);
    }
  } else {
    const flats::FlatPlacement p = flats::draw_flat_view(doc, front ? sketch.front : sketch.back,
                                                         x + 16, 451.28, 227.945, 246, pdf::WHITE);
    for (const CalloutView& c : callouts) {
      if (c.view != view || !c.x || !c.y) continue;
      // Coordinates that belong to one of the pack's pictures would mean nothing on the drawing.
      // An id that matches no asset does not hold the callout back.
      if (c.asset_id && names_an_asset(snapshot, *c.asset_id)) continue;
      // The flat is placed by its top edge, 451.28, but the clamping rectangle starts at its lower
      // edge, hence the subtraction of the height.
      const pdf::PdfPoint a =
          clamp_to_box(flats::flat_to_page(p, {frame_fraction(*c.x), frame_fraction(*c.y)}),
                       {x + 16, 451.28 - 246, 227.945, 246});
      flats::place_callout_badge(doc, a.x, a.y, p.cx, p.cy, c.callout_code);
    }
  }
  draw_centred_text(doc, x + 129.9725, 183.28, pdf::PdfFontId::Oblique, 7.5, pdf::MUTED,
                    pdf::fit_text_with_ellipsis("Technical flat \u2014 " + sketch.garment_class +
                                                    " " + view + " view (T-pose)",
                                                false, 7.5, 240),
                    0);
}

// The key beside the flats; false when an entry would pass below 68, and
// then nothing of the key is drawn past the entries that fitted.
bool draw_construction_key(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                           const std::vector<CalloutView>& callouts) {
  // The panel goes down before anything is measured, so this page has it even when the function
  // returns false and the caller sets the callouts as a table.
  pdf::draw_panel(doc, 587.89, 487.28, 214, 429.28, pdf::WHITE, pdf::RULE);
  double y = pdf::draw_section_heading(doc, 601.89, 473.28, "Construction key") - 6;
  // Fixes the order, front before back, whatever the order of the callouts. Other views are not
  // entered here.
  for (const char* group : {"front", "back"}) {
    bool any = false;
    for (const CalloutView& c : callouts) {
      if (c.view != group) continue;
      std::vector<std::string> facts;
      if (std::string op = callout_operation_text(c, snapshot); !op.empty()) facts.push_back(op);
      if (std::string bom = callout_bom_text(c, snapshot); !bom.empty()) {
        facts.push_back("BOM " + bom);
      }
      // The same 7.5, 7.5 and 60 are passed to draw_code_marker below. They must stay equal, or
      // the text no longer starts where the marker ends. The shift is also taken off the text
      // widths, so the right edge stays put.
      const double shift = code_marker_shift(c.callout_code, 7.5, 7.5, 60);
      auto lines = pdf::break_text_lines(c.feature, true, 8.5, 152 - shift);
      const double n = static_cast<double>(lines.size());
      // Two feature lines with facts need 2 * 10.5 + 12 = 33 points, and without facts 25. The
      // entry is measured whole before any of it is drawn, so none is cut in the middle.
      const double h = n * 10.5 + (facts.empty() ? 4 : 12);
      // A group's label goes only where its first entry fits under it too.
      if (y - (any ? 0 : 17) - h < 68) return false;
      if (!any) {
        pdf::draw_text(doc, 601.89, y - 8, pdf::PdfFontId::Bold, 8.5, pdf::ACCENT,
                       group == std::string_view("front") ? "Front callouts" : "Back callouts", 0);
        // The same 17 points are counted in the room test above for a group's first entry; change
        // both together.
        y -= 17;
        any = true;
      }
      draw_code_marker(doc, 602.39, y - 7, 7.5, pdf::INK, c.callout_code, 7.5, 2.8, 60);
      const double text_x = 625.89 + shift;
      for (size_t i = 0; i < lines.size(); ++i) {
        pdf::draw_text(doc, text_x, y - 10 - 11 * static_cast<double>(i), pdf::PdfFontId::Bold, 8.5,
                       pdf::INK, lines[i], 0);
      }
      if (!facts.empty()) {
        // One line shortened to its width, not wrapped, because the height above allows for a
        // single line of facts.
        pdf::draw_text(
            doc, text_x, y - 10 - 11 * n, pdf::PdfFontId::Regular, 7.5, pdf::MUTED,
            pdf::fit_text_with_ellipsis(join_texts(facts, "  \u00b7  "), false, 7.5, 168 - shift),
            0);
      }
      y -= h + 1;
    }
    // A group without entries leaves neither a label nor a gap.
    if (any) y -= 4;
  }
  return true;
}

// Each string in lines is one bullet and may still wrap when drawn.
struct SummaryBox {
  std::string title;
  std::vector<std::string> lines;
};

// Every box ends up with at least one line, as a sentence stands in where nothing is recorded. The
// drawing code therefore has no empty box to handle.
std::vector<SummaryBox> summary_boxes(const SnapshotView& snapshot) {
  SummaryBox fabric{"Fabric", {}};
  for (const BomView& line : snapshot.bom) {
    // Each BOM line in a main fabric group gets its own bullet, so a garment with several such
    // fabrics makes this box taller.
    if (!is_main_fabric_group(line.group_name)) continue;
    std::string text = line.component;
    if (line.gsm) text += " \u00b7 " + pdf::format_decimal_trimmed(*line.gsm) + " GSM";
    if (line.composition) text += " \u00b7 " + *line.composition;
    fabric.lines.push_back(std::move(text));
  }
  if (fabric.lines.empty()) fabric.lines.push_back("Main fabric not recorded.");
  SummaryBox construction{"Construction", {}};
  // Takes the first three operations in the snapshot's order; they are not sorted by number.
  for (size_t i = 0; i < snapshot.construction.size() && i < 3; ++i) {
    const OpView& op = snapshot.construction[i];
    construction.lines.push_back("Op " + pdf::format_plain_integer(op.op_no) + " \u2014 " +
                                 op.operation);
  }
  if (construction.lines.empty()) construction.lines.push_back("No operations recorded.");
  SummaryBox finishing{"Finishing", {}};
  const DetailsView& d = details_or_empty(snapshot);
  if (d.care_text_en) finishing.lines.push_back(*d.care_text_en);
  if (d.fold_method) finishing.lines.push_back("Fold: " + *d.fold_method);
  if (finishing.lines.empty()) finishing.lines.push_back("Finishing per approved sample.");
  return {fabric, construction, finishing};
}

// From the box top: heading 24, a gap of 4, the bullets, 10 to spare.
double box_height_needed(const SummaryBox& box) {
  // A single-line bullet takes 1.38 * 8 + 5 = 16.04 points. Three need 86.12 and fit the 99.28 of
  // a fixed box, four need 102.16 and do not. The estimate holds only while draw_bullet_list wraps
  // and spaces its lines the same way.
  double h = 38;
  for (const std::string& line : box.lines) {
    h += static_cast<double>(pdf::break_text_lines(line, false, 8, kBoxTextWidth - 14).size()) *
             1.38 * 8 +
         5;
  }
  return h;
}

// top is the upper edge, and one height serves all the boxes so that their feet line up.
void draw_boxes_at(pdf::PdfDocument& doc, const std::vector<SummaryBox>& boxes, double top,
                   double height) {
  for (size_t i = 0; i < boxes.size(); ++i) {
    const double x = 40 + static_cast<double>(i) * kBoxStep;
    pdf::draw_panel(doc, x, top, kBoxWidth, height, pdf::WHITE, pdf::RULE);
    double below = pdf::draw_section_heading(doc, x + 14, top - 12, boxes[i].title);
    pdf::draw_bullet_list(doc, x + 14, below - 4, kBoxTextWidth, boxes[i].lines, 8);
  }
}

// The boxes at the cursor of a continuation page, as tall as their lines.
void draw_boxes_below(pdf::PdfDocument& doc, const std::vector<SummaryBox>& boxes) {
  // The fixed height is the minimum, and the tallest box sets the height for the row.
  double height = kBoxHeight;
  for (const SummaryBox& box : boxes) height = std::max(height, box_height_needed(box));
  // Tested for the whole row before the first panel, because the boxes stand side by side and
  // cannot continue separately.
  if (pdf::bottom_limit(doc) > doc.cursor_y - height) pdf::begin_continuation_page(doc);
  draw_boxes_at(doc, boxes, doc.cursor_y, height);
  doc.cursor_y -= height + 14;
}

void draw_heading_at_cursor(pdf::PdfDocument& doc, std::string_view heading) {
  // Asks for 30 points, a little more than the 28 the heading moves the cursor.
  if (pdf::bottom_limit(doc) > doc.cursor_y - 30) pdf::begin_continuation_page(doc);
  pdf::draw_section_heading(doc, doc.margin, doc.cursor_y, heading);
  doc.cursor_y -= 28;
  // Starts the row count again, so a table under this heading does not carry on from an earlier
  // one.
  doc.row_index = 0;
}

void draw_reference_images(pdf::PdfDocument& doc, const std::vector<const AssetView*>& refs) {
  draw_heading_at_cursor(doc, "Reference images");
  const double middle = doc.page_width / 2;
  const double width = doc.page_width - 2 * doc.margin;
  for (const AssetView* asset : refs) {
    std::optional<std::string> caption = asset->caption ? asset->caption : asset->original_name;
    // Room kept for a caption. Below, the caption moves the cursor by 13 and the closing gap by 4,
    // which stays within the 14 + 4 tested for the page break.
    const double ch = caption && !caption->empty() ? 14 : 0;
    // Stays null both when the document has no image store and when the store lacks this asset;
    // either way the placeholder panel is drawn.
    const pdf::PdfImage* image = nullptr;
    if (doc.images != nullptr) {
      auto found = doc.images->find(asset->asset_id);
      if (found != doc.images->end()) image = &found->second;
    }
    if (image != nullptr) {
      // Fits the image into 320 by 220 without enlarging it: 800 by 1100 gives min(0.4, 0.2, 1) =
      // 0.2, so 160 by 220.
      const double k = std::min({320.0 / image->width, 220.0 / image->height, 1.0});
      const double h = image->height * k;
      // The height has to be known before drawing, so that image and caption move to the next page
      // together.
      if (pdf::bottom_limit(doc) > doc.cursor_y - (ch + h + 4)) pdf::begin_continuation_page(doc);
      // The frame is as wide as the text area, so the height worked out above is what sets the
      // size.
      pdf::draw_image_fitted(doc, asset->asset_id, doc.margin, doc.cursor_y, width, h);
      doc.cursor_y -= h;
      if (ch > 0) {
        draw_centred_text(doc, middle, doc.cursor_y - 10, pdf::PdfFontId::Oblique, 8, pdf::MUTED,
                          pdf::fit_text_with_ellipsis(*caption, false, 8, width), 0);
        doc.cursor_y -= 13;
      }
      doc.cursor_y -= 4;
    } else {
      if (pdf::bottom_limit(doc) > doc.cursor_y - (ch + 34)) pdf::begin_continuation_page(doc);
      pdf::draw_panel(doc, doc.margin, doc.cursor_y, width, 30, pdf::PANEL, pdf::RULE);
      draw_centred_text(doc, middle, doc.cursor_y - 19, pdf::PdfFontId::Oblique, 8.5, pdf::MUTED,
                        "Image unavailable", 0);
      doc.cursor_y -= ch + 34;
    }
  }
}

}  // namespace

// Decides step by step how much stays on the first page. The key is tried first, then the boxes,
// then details and references, and on_continuation records whether a further page is already open,
// so that later parts carry on there.
void render_flats_section(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  pdf::begin_pdf_page(doc, "3 \u00b7 Technical Flats & Callouts", "Technical Flats & Callouts",
                      "T-pose flats, sleeves dead level  |  callouts numbered front to back",
                      false);
  const flats::FlatSketch sketch = flats::lookup_flat_sketch(resolve_garment_class(snapshot));
  const std::vector<CalloutView> callouts = working_callouts(snapshot, sketch);
  draw_flat_panel(doc, snapshot, sketch, callouts, 0);
  draw_flat_panel(doc, snapshot, sketch, callouts, 1);

  const std::vector<SummaryBox> boxes = summary_boxes(snapshot);
  bool boxes_fit = true;
  // One box that is too tall moves all three, which keeps them in a row.
  for (const SummaryBox& box : boxes) boxes_fit = boxes_fit && box_height_needed(box) <= kBoxHeight;
  // This call draws as well as tests, so it must run exactly once and after the page has been
  // opened.
  const bool key_fits = draw_construction_key(doc, snapshot, callouts);
  bool on_continuation = false;
  if (!key_fits) {
    pdf::begin_continuation_page(doc);
    draw_heading_at_cursor(doc, "Construction key");
    draw_callout_table(doc, callouts, snapshot);
    on_continuation = true;
  }
  // Boxes that would fit still move when the key did not, so that they follow the key's table.
  if (key_fits && boxes_fit) {
    draw_boxes_at(doc, boxes, 157.28, kBoxHeight);
    doc.cursor_y = 58;
  } else {
    if (!on_continuation) {
      pdf::begin_continuation_page(doc);
      on_continuation = true;
    }
    draw_boxes_below(doc, boxes);
  }

  std::vector<CalloutView> details;
  for (const CalloutView& c : callouts) {
    if (c.view != "front" && c.view != "back") details.push_back(c);
  }
  std::vector<const AssetView*> refs;
  for (const AssetView& a : snapshot.assets) {
    if (a.role == "detail" || a.role == "reference") refs.push_back(&a);
  }
  // Leaves before a page is opened, so a pack without details or references gets no empty
  // continuation page.
  if (details.empty() && refs.empty()) return;
  // Reached with the flag unset only when key and boxes both stayed on the first page, whose
  // cursor is already at the foot.
  if (!on_continuation) pdf::begin_continuation_page(doc);
  if (!details.empty()) {
    draw_heading_at_cursor(doc, "Detail callouts");
    draw_callout_table(doc, details, snapshot);
  }
  if (!refs.empty()) draw_reference_images(doc, refs);
}

}  // namespace loomaris::lab
