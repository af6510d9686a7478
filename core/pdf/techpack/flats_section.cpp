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

#include "flats/flat_sketch.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/flats/flat_drawing.hpp"
#include "pdf/flats/marks.hpp"
#include "pdf/number_format.hpp"
#include "pdf/techpack/flat_marks.hpp"
#include "pdf/techpack/page_text.hpp"
#include "pdf/techpack/sections.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::pdf {

namespace {

// The step leaves a gap of 14 between boxes, and the text width is the box width less 14 on either
// side. At the fixed height a box that starts at 157.28 ends at 58, level with the bottom of the
// key's panel, so these values must change together.
constexpr double kBoxWidth = 173.29666666666665;
constexpr double kBoxStep = 187.29666666666665;
constexpr double kBoxHeight = 99.28;
constexpr double kBoxTextWidth = 145.29666666666665;

// The snapshot's callouts replace the generated ones as soon as there is a single one; the two are
// not merged. Generated callouts are given no asset, operation or BOM link here, so they suit the
// sketch, and their key entries consist of the feature text alone.
std::vector<lab::CalloutView> working_callouts(const lab::SnapshotView& snapshot,
                                               const flats::FlatSketch& sketch) {
  if (!snapshot.callouts.empty()) return snapshot.callouts;
  std::vector<lab::CalloutView> list;
  for (const flats::NumberedCallout& n : flats::number_flat_callouts(sketch.garment_class)) {
    lab::CalloutView c;
    c.callout_code = n.callout_code;
    c.view = n.view;
    c.feature = n.feature;
    c.x = n.x;
    c.y = n.y;
    list.push_back(std::move(c));
  }
  return list;
}

bool names_an_asset(const lab::SnapshotView& snapshot, int64_t id) {
  return std::any_of(snapshot.assets.begin(), snapshot.assets.end(),
                     [&](const lab::AssetView& a) { return a.asset_id == id; });
}

// Draws one of the two flat panels; j is 0 for the front at x 40 and 1 for the back at x 313.945.
// The first asset with the matching role is tried as a photo, and the sketch takes its place when
// there is none or it could not be drawn. Which callouts get a badge depends on that outcome, so
// the picture has to be drawn before the callouts are filtered.
void draw_flat_panel(PdfDocument& doc, const lab::SnapshotView& snapshot,
                     const flats::FlatSketch& sketch, const std::vector<lab::CalloutView>& callouts,
                     int j) {
  const bool front = j == 0;
  const std::string view = front ? "front" : "back";
  const double x = 40 + j * 273.945;
  draw_panel(doc, x, 487.28, 259.945, 316, PANEL, RULE);
  draw_centred_text(doc, x + 129.9725, 465.28, PdfFontId::Bold, 8, MUTED,
                    front ? "FRONT VIEW" : "BACK VIEW", 0.22);
  const std::string role = front ? "flat_front" : "flat_back";
  auto photo = std::find_if(snapshot.assets.begin(), snapshot.assets.end(),
                            [&](const lab::AssetView& a) { return a.role == role; });
  std::optional<PdfRect> placed;
  if (photo != snapshot.assets.end()) {
    placed = draw_image_fitted(doc, photo->asset_id, x + 14, 453.28, 231.945, 250);
  }
  if (placed) {
    const double cx = placed->x + placed->width / 2;
    const double cy = placed->y + placed->height / 2;
    for (const lab::CalloutView& c : callouts) {
      // On a photo the asset id decides, not the callout's view. An empty asset_id compares as
      // different, so a callout tied to no asset gets no badge here.
      if (c.asset_id != photo->asset_id || !c.x || !c.y) continue;
      const double xf = std::clamp(frame_fraction(*c.x), 0.0, 1.0);
      const double yf = std::clamp(frame_fraction(*c.y), 0.0, 1.0);
      place_callout_badge(doc, placed->x + xf * placed->width,
                          placed->y + placed->height - yf * placed->height, cx, cy, c.callout_code);
    }
  } else {
    const FlatPlacement p = draw_flat_view(doc, front ? sketch.front : sketch.back, x + 16, 451.28,
                                           227.945, 246, WHITE);
    for (const lab::CalloutView& c : callouts) {
      if (c.view != view || !c.x || !c.y) continue;
      // The position of a callout that names an asset of the snapshot is a fraction of that
      // picture and would point at the wrong spot on the sketch. An id that matches no asset does
      // not hold the callout back.
      if (c.asset_id && names_an_asset(snapshot, *c.asset_id)) continue;
      const PdfPoint a = clamp_to_box(flat_to_page(p, {frame_fraction(*c.x), frame_fraction(*c.y)}),
                                      {x + 16, 451.28 - 246, 227.945, 246});
      place_callout_badge(doc, a.x, a.y, p.cx, p.cy, c.callout_code);
    }
  }
  draw_centred_text(doc, x + 129.9725, 183.28, PdfFontId::Oblique, 7.5, MUTED,
                    fit_text_with_ellipsis("Technical flat \u2014 " + sketch.garment_class + " " +
                                               view + " view (T-pose)",
                                           false, 7.5, 240),
                    0);
}

// The key beside the flats; false when an entry would pass below 68, and
// then nothing of the key is drawn past the entries that fitted.
bool draw_construction_key(PdfDocument& doc, const lab::SnapshotView& snapshot,
                           const std::vector<lab::CalloutView>& callouts) {
  draw_panel(doc, 587.89, 487.28, 214, 429.28, WHITE, RULE);
  double y = draw_section_heading(doc, 601.89, 473.28, "Construction key") - 6;
  for (const char* group : {"front", "back"}) {
    bool any = false;
    for (const lab::CalloutView& c : callouts) {
      if (c.view != group) continue;
      std::vector<std::string> facts;
      if (std::string op = callout_operation_text(c, snapshot); !op.empty()) facts.push_back(op);
      if (std::string bom = callout_bom_text(c, snapshot); !bom.empty()) {
        facts.push_back("BOM " + bom);
      }
      // The shift moves the text right and narrows the wrapping width by the same amount, so the
      // right edge of the feature text stays at 777.89 for every code.
      const double shift = code_marker_shift(c.callout_code, 7.5, 7.5, 60);
      auto lines = break_text_lines(c.feature, true, 8.5, 152 - shift);
      const double n = static_cast<double>(lines.size());
      // The height an entry takes, with room for the line of facts when it has one. Two feature
      // lines with facts give 2 * 10.5 + 12 = 33, so as the first of its group the entry needs y
      // at 118 or higher: 17 for the label, 33 for itself, and the limit of 68.
      const double h = n * 10.5 + (facts.empty() ? 4 : 12);
      // A group's label goes only where its first entry fits under it too.
      if (y - (any ? 0 : 17) - h < 68) return false;
      if (!any) {
        // The string_view makes this a comparison of text; two plain char pointers would compare
        // addresses.
        draw_text(doc, 601.89, y - 8, PdfFontId::Bold, 8.5, ACCENT,
                  group == std::string_view("front") ? "Front callouts" : "Back callouts", 0);
        y -= 17;
        any = true;
      }
      draw_code_marker(doc, 602.39, y - 7, 7.5, INK, c.callout_code, 7.5, 2.8, 60);
      const double text_x = 625.89 + shift;
      for (size_t i = 0; i < lines.size(); ++i) {
        draw_text(doc, text_x, y - 10 - 11 * static_cast<double>(i), PdfFontId::Bold, 8.5, INK,
                  lines[i], 0);
      }
      if (!facts.empty()) {
        draw_text(doc, text_x, y - 10 - 11 * n, PdfFontId::Regular, 7.5, MUTED,
                  fit_text_with_ellipsis(join_texts(facts, "  \u00b7  "), false, 7.5, 168 - shift),
                  0);
      }
      y -= h + 1;
    }
    if (any) y -= 4;
  }
  return true;
}

struct SummaryBox {
  std::string title;
  std::vector<std::string> lines;
};

// Fabric lists every main fabric line of the BOM, such as "Jersey · 180 GSM · 100% cotton",
// Construction only the first three operations, Finishing the care text and the fold method. Each
// list gets a placeholder line when it would be empty, so every box has at least one bullet.
std::vector<SummaryBox> summary_boxes(const lab::SnapshotView& snapshot) {
  SummaryBox fabric{"Fabric", {}};
  for (const lab::BomView& line : snapshot.bom) {
    if (!is_main_fabric_text(line.group_name)) continue;
    std::string text = line.component;
    if (line.gsm) text += " \u00b7 " + format_decimal_trimmed(*line.gsm) + " GSM";
    if (line.composition) text += " \u00b7 " + *line.composition;
    fabric.lines.push_back(std::move(text));
  }
  if (fabric.lines.empty()) fabric.lines.push_back("Main fabric not recorded.");
  SummaryBox construction{"Construction", {}};
  for (size_t i = 0; i < snapshot.construction.size() && i < 3; ++i) {
    const lab::OpView& op = snapshot.construction[i];
    construction.lines.push_back("Op " + format_plain_integer(op.op_no) + " \u2014 " +
                                 op.operation);
  }
  if (construction.lines.empty()) construction.lines.push_back("No operations recorded.");
  SummaryBox finishing{"Finishing", {}};
  const lab::DetailsView& d = details_or_empty(snapshot);
  if (d.care_text_en) finishing.lines.push_back(*d.care_text_en);
  if (d.fold_method) finishing.lines.push_back("Fold: " + *d.fold_method);
  if (finishing.lines.empty()) finishing.lines.push_back("Finishing per approved sample.");
  return {fabric, construction, finishing};
}

// From the box top: heading 24, a gap of 4, the bullets, 10 to spare.
double box_height_needed(const SummaryBox& box) {
  // Each bullet adds 11.04 per wrapped line and 5 after it. Three single-line bullets need 38 + 3
  // * 16.04 = 86.12 and fit the fixed height of 99.28; four need 102.16 and do not. The offsets
  // follow those in draw_boxes_at, so a change there has to be repeated here.
  double h = 38;
  for (const std::string& line : box.lines) {
    h += static_cast<double>(break_text_lines(line, false, 8, kBoxTextWidth - 14).size()) * 1.38 *
             8 +
         5;
  }
  return h;
}

// Leaves the document's cursor alone; the callers set it, since one draws at a fixed place and the
// other at the cursor.
void draw_boxes_at(PdfDocument& doc, const std::vector<SummaryBox>& boxes, double top,
                   double height) {
  for (size_t i = 0; i < boxes.size(); ++i) {
    const double x = 40 + static_cast<double>(i) * kBoxStep;
    draw_panel(doc, x, top, kBoxWidth, height, WHITE, RULE);
    double below = draw_section_heading(doc, x + 14, top - 12, boxes[i].title);
    draw_bullet_list(doc, x + 14, below - 4, kBoxTextWidth, boxes[i].lines, 8);
  }
}

// The boxes at the cursor of a continuation page, as tall as their lines.
void draw_boxes_below(PdfDocument& doc, const std::vector<SummaryBox>& boxes) {
  // All boxes share the height of the tallest one and never get less than the fixed height, so the
  // row keeps an even lower edge.
  double height = kBoxHeight;
  for (const SummaryBox& box : boxes) height = std::max(height, box_height_needed(box));
  if (bottom_limit(doc) > doc.cursor_y - height) begin_continuation_page(doc);
  draw_boxes_at(doc, boxes, doc.cursor_y, height);
  doc.cursor_y -= height + 14;
}

void draw_heading_at_cursor(PdfDocument& doc, std::string_view heading) {
  // Asks for 30 although the cursor drops only 28, and does so before drawing, so the heading is
  // not cut by the page's lower limit.
  if (bottom_limit(doc) > doc.cursor_y - 30) begin_continuation_page(doc);
  draw_section_heading(doc, doc.margin, doc.cursor_y, heading);
  doc.cursor_y -= 28;
  doc.row_index = 0;
}

void draw_reference_images(PdfDocument& doc, const std::vector<const lab::AssetView*>& refs) {
  draw_heading_at_cursor(doc, "Reference images");
  const double middle = doc.page_width / 2;
  const double width = doc.page_width - 2 * doc.margin;
  for (const lab::AssetView* asset : refs) {
    // The original name stands in only for a caption that is not set; a caption that is set but
    // empty means no caption and reserves no room.
    std::optional<std::string> caption = asset->caption ? asset->caption : asset->original_name;
    const double ch = caption && !caption->empty() ? 14 : 0;
    const PdfImage* image = nullptr;
    if (doc.images != nullptr) {
      auto found = doc.images->find(asset->asset_id);
      if (found != doc.images->end()) image = &found->second;
    }
    if (image != nullptr) {
      // Fits the image into 320 by 220 and never enlarges it. An image of 800 by 1100 has the
      // factors 0.4 and 0.2, so 0.2 wins and it is drawn 160 by 220.
      const double k = std::min({320.0 / image->width, 220.0 / image->height, 1.0});
      const double h = image->height * k;
      // Image and caption are measured together, so that a page break cannot separate them.
      if (bottom_limit(doc) > doc.cursor_y - (ch + h + 4)) begin_continuation_page(doc);
      draw_image_fitted(doc, asset->asset_id, doc.margin, doc.cursor_y, width, h);
      doc.cursor_y -= h;
      if (ch > 0) {
        draw_centred_text(doc, middle, doc.cursor_y - 10, PdfFontId::Oblique, 8, MUTED,
                          fit_text_with_ellipsis(*caption, false, 8, width), 0);
        doc.cursor_y -= 13;
      }
      doc.cursor_y -= 4;
    } else {
      if (bottom_limit(doc) > doc.cursor_y - (ch + 34)) begin_continuation_page(doc);
      draw_panel(doc, doc.margin, doc.cursor_y, width, 30, PANEL, RULE);
      draw_centred_text(doc, middle, doc.cursor_y - 19, PdfFontId::Oblique, 8.5, MUTED,
                        "Image unavailable", 0);
      doc.cursor_y -= ch + 34;
    }
  }
}

}  // namespace

void render_flats_section(PdfDocument& doc, const lab::SnapshotView& snapshot) {
  begin_pdf_page(doc, "3 \u00b7 Technical Flats & Callouts", "Technical Flats & Callouts",
                 "T-pose flats, sleeves dead level  |  callouts numbered front to back", false);
  const flats::FlatSketch sketch = flats::lookup_flat_sketch(resolve_garment_class(snapshot));
  const std::vector<lab::CalloutView> callouts = working_callouts(snapshot, sketch);
  draw_flat_panel(doc, snapshot, sketch, callouts, 0);
  draw_flat_panel(doc, snapshot, sketch, callouts, 1);

  const std::vector<SummaryBox> boxes = summary_boxes(snapshot);
  bool boxes_fit = true;
  // The boxes share one fixed height under the flats, so a single box that is too tall sends all
  // three to a continuation page.
  for (const SummaryBox& box : boxes) boxes_fit = boxes_fit && box_height_needed(box) <= kBoxHeight;
  // The key must be tried before any continuation page begins, because it is drawn beside the
  // flats on the first page. On failure the table starts over with the full list of callouts,
  // including those the panel already shows.
  const bool key_fits = draw_construction_key(doc, snapshot, callouts);
  bool on_continuation = false;
  if (!key_fits) {
    begin_continuation_page(doc);
    draw_heading_at_cursor(doc, "Construction key");
    draw_callout_table(doc, callouts, snapshot);
    on_continuation = true;
  }
  if (key_fits && boxes_fit) {
    draw_boxes_at(doc, boxes, 157.28, kBoxHeight);
    // The lower edge of the boxes, 157.28 - 99.28.
    doc.cursor_y = 58;
  } else {
    // After a key that did not fit, the boxes follow its table on the page already begun; a new
    // page is needed only when the boxes alone were too tall.
    if (!on_continuation) {
      begin_continuation_page(doc);
      on_continuation = true;
    }
    draw_boxes_below(doc, boxes);
  }

  std::vector<lab::CalloutView> details;
  for (const lab::CalloutView& c : callouts) {
    // Any view other than front and back counts as a detail, an empty one included; the key beside
    // the flats passes over these callouts.
    if (c.view != "front" && c.view != "back") details.push_back(c);
  }
  std::vector<const lab::AssetView*> refs;
  for (const lab::AssetView& a : snapshot.assets) {
    if (a.role == "detail" || a.role == "reference") refs.push_back(&a);
  }
  // Returning before the page break avoids a continuation page with nothing on it.
  if (details.empty() && refs.empty()) return;
  if (!on_continuation) begin_continuation_page(doc);
  if (!details.empty()) {
    draw_heading_at_cursor(doc, "Detail callouts");
    draw_callout_table(doc, details, snapshot);
  }
  if (!refs.empty()) draw_reference_images(doc, refs);
}

}  // namespace loomaris::pdf
