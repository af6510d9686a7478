// The points-of-measure diagram as the placement step lays it out, before any
// drawing: for every garment class with its starter points of measure, each
// measuring line runs between its landmarks on the garment, and no badge,
// label or arrowhead leaves the drawing box or covers another.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flats/flat_sketch.hpp"
#include "flats/mark_placement.hpp"
#include "lab/document/flat_marks.hpp"
#include "lab/document/furniture.hpp"
#include "lab/document/pom_diagram_layout.hpp"
#include "lab/document/sections.hpp"
#include "lab/starter/poms.hpp"
#include "lab/views/snapshot_view.hpp"
#include "pdf/pdf_test_support.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::pdf {
namespace {

const PdfImageTable kNoImages;
const PdfImageNames kNoNames;

const char* const kClasses[] = {"tshirt", "polo",   "shirt",  "dress",   "skirt",
                                "hoodie", "shorts", "blazer", "panjabi", "trousers"};

lab::SnapshotView starter_snapshot(const char* garment_class) {
  lab::SnapshotView snapshot;
  for (const auto& p : lab::starter::build_default_poms(garment_class)) {
    lab::PomView view;
    view.code = p.code;
    view.name = p.name;
    view.method = p.method;
    snapshot.poms.push_back(view);
  }
  return snapshot;
}

std::vector<lab::PomDiagramPosition> positions_of(const lab::SnapshotView& snapshot,
                                                  const flats::FlatSketch& sketch) {
  std::vector<lab::PomDiagramPosition> out;
  for (const lab::PomView& pom : snapshot.poms) {
    if (auto p = lab::locate_pom_on_diagram(sketch.garment_class, pom)) out.push_back(*p);
  }
  return out;
}

bool point_in_box(PdfPoint p, const PdfRect& box) {
  return p.x >= box.x && p.x <= box.x + box.width && p.y >= box.y && p.y <= box.y + box.height;
}

// Inside the polygon or within `tolerance` of one of its edges (frame units).
bool on_or_inside(const std::vector<flats::FramePoint>& polygon, double x, double y,
                  double tolerance) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const double xi = polygon[i].x * 768, yi = polygon[i].y * 512;
    const double xj = polygon[j].x * 768, yj = polygon[j].y * 512;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    const double len2 = (xj - xi) * (xj - xi) + (yj - yi) * (yj - yi);
    double t = len2 > 0 ? ((x - xi) * (xj - xi) + (y - yi) * (yj - yi)) / len2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    if (std::hypot(x - (xi + t * (xj - xi)), y - (yi + t * (yj - yi))) <= tolerance) return true;
  }
  return inside;
}

// On the level line between two outline corners of one height: the high
// point of the shoulder across the neck, where a neck depth starts.
bool on_level_between_corners(const std::vector<flats::FramePoint>& polygon, double x, double y) {
  double lo = 1e9, hi = -1e9;
  for (const flats::FramePoint& p : polygon) {
    if (std::abs(p.y * 512 - y) > 0.5) continue;
    lo = std::fmin(lo, p.x * 768);
    hi = std::fmax(hi, p.x * 768);
  }
  return x >= lo && x <= hi;
}

TEST(PomDiagramLayout, StarterMeasuresRunBetweenLandmarksOnTheGarment) {
  for (const char* garment_class : kClasses) {
    const flats::FlatSketch sketch = flats::lookup_flat_sketch(garment_class);
    const lab::SnapshotView snapshot = starter_snapshot(garment_class);
    for (const lab::PomDiagramPosition& p : positions_of(snapshot, sketch)) {
      SCOPED_TRACE(std::string(garment_class) + " " + p.pom->name);
      ASSERT_TRUE(p.x2 && p.y2);
      const auto& outline = (p.view == "back" ? sketch.back : sketch.front).outline.at(0);
      for (auto [fx, fy] : {std::pair{p.x, p.y}, std::pair{*p.x2, *p.y2}}) {
        const double x = fx * 768, y = fy * 512;
        EXPECT_TRUE(on_or_inside(outline, x, y, 1) || on_level_between_corners(outline, x, y))
            << "(" << x << ", " << y << ") lies off the garment";
      }
    }
  }
}

TEST(PomDiagramLayout, EveryStarterMarkStaysInItsBoxAndClearOfTheOthers) {
  const PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  for (const char* garment_class : kClasses) {
    SCOPED_TRACE(garment_class);
    const flats::FlatSketch sketch = flats::lookup_flat_sketch(garment_class);
    const lab::SnapshotView snapshot = starter_snapshot(garment_class);
    const std::vector<lab::PomDiagramPosition> points = positions_of(snapshot, sketch);
    const lab::PomDiagramLayout layout = lab::lay_out_pom_diagram(doc, snapshot, sketch, points);
    EXPECT_TRUE(layout.not_drawn.empty());
    EXPECT_TRUE(layout.not_drawn_lines.empty());
    ASSERT_FALSE(layout.panels.empty());
    size_t drawn = 0;
    std::vector<PdfRect> page_boxes;
    for (const lab::PomViewPanel& panel : layout.panels) {
      SCOPED_TRACE(panel.view);
      // The view's title above the box and its caption below stay clear of it.
      EXPECT_LE(panel.box.y + panel.box.height, 477.28 - 8);
      EXPECT_GE(panel.box.y, 66 + 8);
      EXPECT_TRUE(panel.marks.unplaced.empty());
      for (const flats::PlacedMark& m : panel.marks.placed) {
        const std::string& label = panel.points[m.request]->pom->code;
        SCOPED_TRACE(label);
        ++drawn;
        for (const PdfRect& r : flats::mark_boxes(m, label)) {
          EXPECT_TRUE(flats::rect_inside(r, panel.box))
              << r.x << " " << r.y << " " << r.width << " " << r.height;
          page_boxes.push_back(r);
        }
        if (!m.line) continue;
        EXPECT_TRUE(point_in_box(m.a, panel.box) && point_in_box(m.b, panel.box));
        // A moved line keeps its length and direction: it still spans
        // exactly from one landmark to the other.
        EXPECT_NEAR(m.a.x - m.from.x, m.b.x - m.to.x, 1e-9);
        EXPECT_NEAR(m.a.y - m.from.y, m.b.y - m.to.y, 1e-9);
        const double shift = std::hypot(m.a.x - m.from.x, m.a.y - m.from.y);
        if (shift > 0) {
          const double along =
              (m.a.x - m.from.x) * (m.to.x - m.from.x) + (m.a.y - m.from.y) * (m.to.y - m.from.y);
          EXPECT_NEAR(along, 0, 1e-6);  // aside, never along
        }
        EXPECT_LE(shift, 36 + 1e-9);
      }
    }
    EXPECT_EQ(drawn, snapshot.poms.size());
    for (size_t i = 0; i < page_boxes.size(); ++i) {
      for (size_t j = i + 1; j < page_boxes.size(); ++j) {
        EXPECT_FALSE(flats::rects_overlap(page_boxes[i], page_boxes[j]))
            << "boxes " << i << " and " << j;
      }
    }
  }
}

// Named under the drawing, with their codes: no anchor for the name, a view
// the page has no panel for, and nothing else.
TEST(PomDiagramLayout, PointsWithoutAPlaceAreListedAsNotDrawn) {
  const PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
  lab::SnapshotView snapshot = starter_snapshot("tshirt");
  lab::PomView zip;
  zip.code = "K";
  zip.name = "Zip pull drop";
  snapshot.poms.push_back(zip);
  lab::PomView side;
  side.code = "L";
  side.name = "Side seam forward";
  side.diagram_view = "side";
  side.diagram_x = 40;
  side.diagram_y = 50;
  snapshot.poms.push_back(side);
  const flats::FlatSketch sketch = flats::lookup_flat_sketch("tshirt");
  const std::vector<lab::PomDiagramPosition> points = positions_of(snapshot, sketch);
  const lab::PomDiagramLayout layout = lab::lay_out_pom_diagram(doc, snapshot, sketch, points);
  ASSERT_EQ(layout.not_drawn.size(), 2u);
  EXPECT_EQ(layout.not_drawn[0]->code, "K");
  EXPECT_EQ(layout.not_drawn[1]->code, "L");
  std::string note;
  for (const std::string& line : layout.not_drawn_lines) note += line + " ";
  EXPECT_NE(note.find("Not drawn"), std::string::npos) << note;
  EXPECT_NE(note.find("K Zip pull drop"), std::string::npos) << note;
  EXPECT_NE(note.find("L Side seam forward"), std::string::npos) << note;
  EXPECT_EQ(note.find("Chest"), std::string::npos) << note;
  // The drawing gives up room for the note: the box ends above it.
  ASSERT_EQ(layout.panels.size(), 1u);
  EXPECT_GE(layout.panels[0].box.y,
            82 + 9 * static_cast<double>(layout.not_drawn_lines.size()) - 1e-9);
}

// Marks that meet at one landmark, or run along one another, are moved
// apart; a line with no room at all is left out rather than drawn over.
TEST(MarkPlacement, CrowdedMarksMoveAsideOrStayOut) {
  const PdfRect box{0, 0, 200, 200};
  struct Case {
    const char* name;
    std::vector<flats::MarkRequest> requests;
    size_t unplaced;
  };
  const Case cases[] = {
      {"two lines on one level",
       {{{50, 100}, PdfPoint{150, 100}, "A"}, {{70, 100}, PdfPoint{130, 100}, "B"}},
       0},
      {"two lines from one point",
       {{{50, 100}, PdfPoint{150, 100}, "A"}, {{50, 100}, PdfPoint{50, 20}, "B"}},
       0},
      {"a badge beside a line",
       {{{20, 100}, PdfPoint{180, 100}, "A"}, {{100, 100}, std::nullopt, "12"}},
       0},
      {"a line longer than the box", {{{-50, 100}, PdfPoint{250, 100}, "A"}}, 1},
      {"a line of no length", {{{100, 100}, PdfPoint{100, 100}, "A"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const flats::MarkPlacement placed = flats::place_marks(box, {100, 100}, c.requests);
    EXPECT_EQ(placed.unplaced.size(), c.unplaced);
    std::vector<PdfRect> boxes;
    for (const flats::PlacedMark& m : placed.placed) {
      for (const PdfRect& r : flats::mark_boxes(m, c.requests[m.request].label)) {
        EXPECT_TRUE(flats::rect_inside(r, box));
        boxes.push_back(r);
      }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(flats::rects_overlap(boxes[i], boxes[j]));
    }
    if (std::string(c.name) == "two lines on one level") {
      ASSERT_EQ(placed.placed.size(), 2u);
      EXPECT_NE(placed.placed[1].a.y, 100);  // the second one stands off the first
    }
  }
}

// Each class's cover and diagram page: a sound file whose diagram page names
// every starter point of measure. With LOOMARIS_KEEP_PDF set the pages stay
// to be looked at.
TEST(PomDiagramLayout, EveryClassDiagramPageIsASoundFile) {
  loomaris::testing::TempDir dir;
  for (const char* garment_class : kClasses) {
    SCOPED_TRACE(garment_class);
    lab::SnapshotView snapshot = starter_snapshot(garment_class);
    snapshot.garment_class = garment_class;
    PdfDocument doc = a4_landscape_document(kNoImages, kNoNames);
    lab::TechPackRenderInput input;
    input.fingerprint = "3fa9c2d41b07";
    input.mark = lab::PageMark::Watermark;
    lab::PackLabels labels{"ST-1", garment_class, "v1", "Draft", "abcd1234", ""};
    lab::render_cover_section(doc, snapshot, input,
                              labels);  // the class's flat on the cover's disc
    lab::render_pom_diagram_section(doc, snapshot);
    const std::filesystem::path path =
        test::write_kept_pdf(dir.path(), std::string("diagram-") + garment_class + ".pdf",
                             lab::finish_pdf_document(std::move(doc), input, labels, "Tech Pack v1",
                                                      "Tech pack export"));
    const test::ToolRun check = test::run_tool("qpdf --check " + test::quoted(path));
    EXPECT_EQ(check.status, 0) << check.out;
    const std::string text = test::run_tool("pdftotext -f 2 -l 2 " + test::quoted(path) + " -").out;
    for (const lab::PomView& pom : snapshot.poms) EXPECT_NE(text.find(pom.name), std::string::npos);
    EXPECT_EQ(text.find("Not drawn"), std::string::npos);
  }
}

}  // namespace
}  // namespace loomaris::pdf
