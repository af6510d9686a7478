// The flats geometry reader on small documents (its errors with line and
// column, the forms it accepts), and the built-in document as the rest of the
// system relies on it: class keys, counts, landmarks, callouts and anchors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "flats/flats_geometry.hpp"
#include "json/positioned_reader.hpp"
#include "json/record_decoder.hpp"

namespace loomaris::flats {
namespace {

// Turns the outcome of a read into text, so that each case is one string comparison. Only
// DecodeError is caught; another exception type leaves the helper and fails the test.
std::string read_error(std::string_view text) {
  try {
    parse_flats_geometry(text);
  } catch (const json::DecodeError& e) {
    return e.message();
  }
  // Returned when the document was accepted. It equals none of the expected messages, so a case
  // that should fail but reads shows up as a mismatch.
  return "(read)";
}

// A document of one class whose front view is `front`.
std::string with_front(std::string_view front) {
  return R"({"classes": {"tshirt": {"back": {},
  "front": )" +
         std::string(front) + "}}}";
}

// The position depends on the kind of error. A wrong type points at the start of the value, a
// repeated field at its second key, and a missing field at the closing brace. An array that is too
// short points at its closing bracket, one that is too long at the first extra element: in "[{},
// {}, {}]" the third object starts at column 10.
TEST(FlatsGeometryReader, ErrorsNameWhatFailedAndWhere) {
  // `what` is printed with a failure and takes no part in the comparison.
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // For records written as arrays, the message names the full number of fields, though trailing
  // optional ones may be left out. A class says "with 3 elements" but is accepted with two,
  // because its overrides are optional; with one element, the back is missing.
  const Case cases[] = {
      {"root of another type", R"("flats")",
       "invalid type: string \"flats\", expected struct Spec at line 1 column 1"},
      {"root as an empty array", "[]",
       "invalid length 0, expected struct Spec with 2 elements at line 1 column 2"},
      {"root as a longer array", "[{}, {}, {}]",
       "invalid length 3, expected fewer elements in array at line 1 column 10"},
      {"root without classes", "{\"pom_anchors_default\": {}\n}",
       "missing field `classes` at line 2 column 1"},
      {"classes given twice", "{\"classes\": {},\n  \"classes\": {}}",
       "duplicate field `classes` at line 2 column 3"},
      {"classes of another type", R"({"classes": []})",
       "invalid type: sequence, expected a map at line 1 column 13"},
      {"class without back", "{\"classes\": {\n  \"polo\": {\"front\": {}}}}",
       "missing field `back` at line 2 column 23"},
      {"class without front", "{\"classes\": {\"polo\": {\"back\": {}}}}",
       "missing field `front` at line 1 column 33"},
      {"class as a short array", R"({"classes": {"polo": [{}]}})",
       "invalid length 1, expected struct ClassSpec with 3 elements at line 1 column 25"},
      {"front given twice", R"({"classes": {"polo": {"front": {}, "back": {}, "front": {}}}})",
       "duplicate field `front` at line 1 column 48"},
      {"view of another type", with_front("5"),
       "invalid type: integer `5`, expected struct ViewSpec at line 2 column 12"},
      {"outline null", with_front(R"({"outline": null})"),
       "invalid type: null, expected a sequence at line 2 column 24"},
      {"point with one number", with_front(R"({"outline": [[[1]]]})"),
       "invalid length 1, expected an array of length 2 at line 2 column 28"},
      {"point with three numbers", with_front(R"({"outline": [[[1, 2, 3]]]})"),
       "invalid length 3, expected an array of length 2 at line 2 column 33"},
      {"point of texts", with_front(R"({"outline": [[["1", 2]]]})"),
       "invalid type: string \"1\", expected f64 at line 2 column 27"},
      {"circle with two numbers", with_front(R"({"circles": [[1, 2]]})"),
       "invalid length 2, expected an array of length 3 at line 2 column 30"},
      {"callout without feature", with_front(R"({"callouts": [{"x": 1, "y": 2}]})"),
       "missing field `feature` at line 2 column 41"},
      {"callout feature null", with_front(R"({"callouts": [{"x": 1, "y": 2, "feature": null}]})"),
       "invalid type: null, expected a string at line 2 column 54"},
      {"callout ref a number", with_front(R"({"callouts": [[1, 2, "Hem", 7]]})"),
       "invalid type: integer `7`, expected a string at line 2 column 40"},
      {"callout ref given twice",
       with_front(
           R"({"callouts": [{"x": 1, "y": 2, "feature": "Hem", "ref": null, "ref": "hem"}]})"),
       "duplicate field `ref` at line 2 column 74"},
      {"callout as a short array", with_front(R"({"callouts": [[1, 2]]})"),
       "invalid length 2, expected struct CalloutSpec with 4 elements at line 2 column 31"},
      {"callout as a longer array", with_front(R"({"callouts": [[1, 2, "Hem", null, 5]]})"),
       "invalid length 5, expected fewer elements in array at line 2 column 46"},
      {"view as a longer array", with_front("[[], [], [], [], []]"),
       "invalid length 5, expected fewer elements in array at line 2 column 29"},
      {"anchor with five elements",
       R"({"classes": {}, "pom_anchors_default": {"hip": [1, 2, 3, 4, "front"]}})",
       "invalid length 5, expected an array of length 6 at line 1 column 68"},
      {"anchor with a null view",
       R"({"classes": {}, "pom_anchors_default": {"hip": [1, 2, 3, 4, null, "left"]}})",
       "invalid type: null, expected a string at line 1 column 61"},
      {"anchor with a null number",
       "{\"classes\": {\"polo\": {\"front\": {}, \"back\": {},\n"
       "  \"pom_overrides\": {\"hip\": [1, null, 3, 4, \"front\", \"left\"]}}}}",
       "invalid type: null, expected f64 at line 2 column 32"},
      {"anchor map of another type", R"({"classes": {}, "pom_anchors_default": null})",
       "invalid type: null, expected a map at line 1 column 40"},
  };
  for (const Case& c : cases) {
    // A non-fatal check, so one changed message does not hide the results of the cases after it.
    EXPECT_EQ(read_error(c.text), c.error) << c.what << "\n" << c.text;
  }
}

// A detail is either a bare list of points or an object with "pts". When neither form fits, the
// reader cannot tell which was meant, so it gives one general message and drops the inner cause.
// The duplicate and null errors that other records report by name are not seen here.
TEST(FlatsGeometryReader, ADetailThatFitsNeitherFormIsOneError) {
  const std::string untagged = "data did not match any variant of untagged enum DetailSpec";
  const char* details[] = {R"({"dash": true})",                           // no pts
                           R"({"pts": [[1, 2], [3, 4]], "dash": null})",  // a flag that is null
                           R"({"pts": [[1, 2], [3, 4]], "closed": 1})",   // a flag of another type
                           R"({"pts": [[1, 2]], "pts": [[3, 4]]})",       // pts given twice
                           R"({"pts": [[1, 2], [3]]})",                   // a bad point inside pts
                           R"([[1, 2], [3, 4, 5]])",          // a bare list with a bad point
                           R"([{"pts": [[1, 2], [3, 4]]}])",  // styled has no array form
                           "5",
                           R"("seam")",
                           "null"};
  for (const char* detail : details) {
    // A valid detail
    std::string text =
        with_front(std::string(R"({"details": [[[0, 0], [1, 1]], )") + detail + "]}");
    // The text before the tried detail holds one valid detail, which puts the tried one at column
    // 43. The error therefore points at the start of the failing element, not at the list around
    // it nor at the bad part inside it.
    EXPECT_EQ(read_error(text), untagged + " at line 2 column 43") << detail;
  }
}

// A syntax error is placed where reading stopped, not where the broken token began: in "tru}" that
// is the brace at column 31, not the "t" at column 28. The same case shows that an ignored key
// such as "comment" must still hold valid JSON.
TEST(FlatsGeometryReader, SyntaxErrorsCarryTheirPosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{\"classes\": {}}\n  x",
       "syntax error while parsing value - invalid literal; last read: '\"classes\": {}}<U+000A>  "
       "x'; expected end of input at line 2 column 3"},
      {"{\"classes\": {\n",
       "syntax error while parsing object key - unexpected end of input; "
       "expected string literal at line 2 column 1"},
      {"{\"classes\": {}, \"comment\": tru}",
       "syntax error while parsing value - invalid literal; last read: '\"comment\": tru}' at line "
       "1 "
       "column 31"},
      {"",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
  // Nesting is bounded as in the strict reader.
  EXPECT_EQ(read_error(std::string(200, '[')),
            "nesting deeper than 128 levels at line 1 column 129");
}

TEST(FlatsGeometryReader, PositionsCountLinesAndBytes) {
  const std::string_view text = "ab\ncd\n\u00e9f";
  struct Case {
    size_t offset;
    size_t line;
    size_t column;
  };
  // The text is 9 bytes long. Offset 9 is the position just after it, and an offset beyond that,
  // such as 100, is held to the same place.
  for (Case c : {Case{0, 1, 1}, Case{2, 1, 3}, Case{3, 2, 1}, Case{6, 3, 1}, Case{8, 3, 3},
                 Case{9, 3, 4}, Case{100, 3, 4}}) {
    json::TextPosition at = json::text_position(text, c.offset);
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }
}

// Keys that the reader does not know are skipped at every level shown here, even when their value
// repeats a key of its own, as "extra" does. Left-out lists read as empty and left-out flags as
// false.
TEST(FlatsGeometryReader, ReadsBothDetailFormsAndTheEmptyDefaults) {
  Spec spec = parse_flats_geometry(R"({
  "comment": "ignored, as is every key outside the tables",
  "extra": {"a": 1, "a": [2]},
  "classes": {
    "polo": {"front": {}, "back": {"note": null}},
    "tshirt": {
      "front": {
        "outline": [[[118, 118.5], [-3, 1e2], [0, 0]]],
        "details": [[[1, 2], [3, 4]], {"pts": [[1, 2], [3, 4]], "dash": true},
                    {"closed": true, "pts": [[5, 6], [7, 8], [9, 10]], "colour": "red"}],
        "circles": [[384, 180, 4]],
        "callouts": [{"x": 1, "y": 2, "feature": "Neck", "ref": "neck"},
                     {"x": 3, "y": 4, "feature": "Hem", "ref": null},
                     {"feature": "Label", "x": 5, "y": 6, "size": 2}]
      },
      "back": {}
    }
  }
})");
  // The default anchors may be left out, unlike "classes", whose absence is an error.
  EXPECT_TRUE(spec.pom_anchors_default.empty());
  ASSERT_EQ(spec.classes.size(), 2u);
  const ClassSpec& polo = spec.classes.at("polo");
  // An empty object and one with nothing but an unknown key both give a view without shapes, so
  // code that uses a view must cope with each list being empty.
  for (const ViewSpec* view : {&polo.front, &polo.back}) {
    EXPECT_TRUE(view->outline.empty() && view->details.empty() && view->circles.empty() &&
                view->callouts.empty());
  }
  EXPECT_TRUE(polo.pom_overrides.empty());

  const ViewSpec& front = spec.classes.at("tshirt").front;
  ASSERT_EQ(front.outline.size(), 1u);
  // Whole, fractional, negative and exponent forms all read as doubles: 1e2 gives 100. The reader
  // does not check the range, so -3 passes although it lies left of the frame; the tests on the
  // built-in document check the frame.
  const auto& polygon = front.outline[0];
  EXPECT_EQ(polygon[0].x, 118.0);
  EXPECT_EQ(polygon[0].y, 118.5);
  EXPECT_EQ(polygon[1].x, -3.0);
  EXPECT_EQ(polygon[1].y, 100.0);

  // The three forms in document order: a bare list, an object with "dash" alone, and an object
  // with "closed" alone. The last puts "closed" before "pts" and adds an unknown key, since the
  // order of keys does not matter.
  ASSERT_EQ(front.details.size(), 3u);
  EXPECT_EQ(front.details[0].pts.size(), 2u);
  EXPECT_FALSE(front.details[0].dash);
  EXPECT_FALSE(front.details[0].closed);
  EXPECT_TRUE(front.details[1].dash);
  EXPECT_FALSE(front.details[1].closed);
  EXPECT_FALSE(front.details[2].dash);
  EXPECT_TRUE(front.details[2].closed);
  EXPECT_EQ(front.details[2].pts[2].y, 10.0);

  ASSERT_EQ(front.circles.size(), 1u);
  EXPECT_EQ(front.circles[0].r, 4.0);
  ASSERT_EQ(front.callouts.size(), 3u);
  EXPECT_EQ(front.callouts[0].ref, std::optional<std::string>("neck"));
  // A null ref and an absent one read the same. The feature text has no such freedom: null is
  // refused there.
  EXPECT_EQ(front.callouts[1].ref, std::nullopt);
  EXPECT_EQ(front.callouts[2].ref, std::nullopt);
  EXPECT_EQ(front.callouts[2].feature, "Label");
  EXPECT_EQ(front.callouts[2].y, 6.0);
}

// Class names and keywords are map keys, where a repeat replaces the earlier value. The fixed
// fields of a record, such as "front", are refused when repeated.
TEST(FlatsGeometryReader, MapKeysGivenTwiceKeepTheLastValue) {
  Spec spec = parse_flats_geometry(R"({"classes": {
    "tshirt": {"front": {"circles": [[1, 1, 3]]}, "back": {}},
    "skirt": {"front": {}, "back": {}},
    "tshirt": {"front": {}, "back": {},
               "pom_overrides": {"hip": [1, 2, 3, 4, "front", "left"],
                                 "hip": [5, 6, 7, 8, "back", "right"]}}},
  "pom_anchors_default": {"waist": [1, 1, 2, 2, "front", "right"]}})");
  ASSERT_EQ(spec.classes.size(), 2u);
  const ClassSpec& tshirt = spec.classes.at("tshirt");
  // The later "tshirt" replaces the earlier one whole; nothing is merged, so the circle of the
  // first is gone.
  EXPECT_TRUE(tshirt.front.circles.empty());
  ASSERT_EQ(tshirt.pom_overrides.size(), 1u);
  const PomAnchor& hip = tshirt.pom_overrides.at("hip");
  EXPECT_EQ(hip.x, 5.0);
  EXPECT_EQ(hip.y2, 8.0);
  EXPECT_EQ(hip.view, "back");
  EXPECT_EQ(hip.label_side, "right");
  EXPECT_EQ(spec.pom_anchors_default.at("waist").x2, 2.0);
}

// As an array, a record lists its fields in a fixed order: classes then default anchors; front,
// back, overrides; outline, details, circles, callouts. Trailing fields may be left out, but
// earlier ones must be filled in, which is why the polo's back has three empty lists before its
// callouts. The maps themselves stay objects.
TEST(FlatsGeometryReader, RecordsMayBeWrittenAsArraysOfTheirFields) {
  Spec spec = parse_flats_geometry(R"([{
    "polo": [[[[[1, 2], [3, 4], [5, 6]]]], [[], [], [], [[7, 8, "Hem"], [9, 10, "Neck", "neck"]]]],
    "shirt": [{}, {}, {"yoke": [1, 2, 3, 4, "back", "right"]}]}])");
  const ClassSpec& polo = spec.classes.at("polo");
  ASSERT_EQ(polo.front.outline.size(), 1u);
  EXPECT_EQ(polo.front.outline[0].size(), 3u);
  ASSERT_EQ(polo.back.callouts.size(), 2u);
  EXPECT_EQ(polo.back.callouts[0].feature, "Hem");
  EXPECT_EQ(polo.back.callouts[0].ref, std::nullopt);
  EXPECT_EQ(polo.back.callouts[1].ref, std::optional<std::string>("neck"));
  EXPECT_TRUE(polo.pom_overrides.empty());
  // Both notations may be mixed: the shirt is an array whose views are objects, with its overrides
  // in third place.
  EXPECT_EQ(spec.classes.at("shirt").pom_overrides.at("yoke").view, "back");
}

// ---- The built-in document ----

const Spec& built_in() {
  // The tests below keep references into this document, such as a class or one anchor, so it has
  // to outlive the call and must not be returned as a temporary.
  return load_flats_geometry();
}

// Walking the map yields its keys sorted, so the list is compared without sorting. A new class has
// to be added here at its alphabetical place, and it needs rows in the tables below to have its
// shapes counted.
TEST(FlatsGeometryDocument, HoldsTheTenClassesInKeyOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, spec] : built_in().classes) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"blazer", "dress", "hoodie", "panjabi", "polo", "shirt",
                                            "shorts", "skirt", "trousers", "tshirt"}));
}

// `outline_points` covers the first polygon alone, and `dashed` is a part of `details`, not an
// addition to it: the t-shirt's front has 7 details, 3 of them dashed.
struct ViewCounts {
  size_t outline_points;
  size_t details;
  size_t dashed;
  size_t circles;
  size_t callouts;
};

ViewCounts counts_of(const ViewSpec& view) {
  // The values follow the order of the struct's fields, so swapping two fields there would
  // silently swap counts here. The two zeros are filled in below.
  ViewCounts c{0, view.details.size(), 0, view.circles.size(), view.callouts.size()};
  // A view without an outline keeps 0 points; indexing its first polygon would read past the end.
  if (!view.outline.empty()) c.outline_points = view.outline[0].size();
  for (const DetailSpec& d : view.details) c.dashed += d.dash ? 1 : 0;
  return c;
}

void expect_counts(const std::string& where, const ViewSpec& view, ViewCounts want) {
  ViewCounts got = counts_of(view);
  // With exactly one polygon per view, the point count of the first one speaks for the whole
  // outline.
  EXPECT_EQ(view.outline.size(), 1u) << where;
  EXPECT_EQ(got.outline_points, want.outline_points) << where;
  EXPECT_EQ(got.details, want.details) << where;
  EXPECT_EQ(got.dashed, want.dashed) << where;
  EXPECT_EQ(got.circles, want.circles) << where;
  EXPECT_EQ(got.callouts, want.callouts) << where;
}

// These counts also bear on the callout numbers: the shirt's 6 in front and 3 at the back give the
// codes 1 to 9.
TEST(FlatsGeometryDocument, EachViewHasItsCounts) {
  struct Row {
    const char* key;
    ViewCounts front;
    ViewCounts back;
  };
  const Row rows[] = {
      {"blazer", {17, 10, 0, 3, 6}, {16, 4, 0, 0, 3}},
      {"dress", {17, 7, 1, 0, 5}, {17, 5, 0, 0, 3}},
      {"hoodie", {15, 8, 0, 2, 6}, {15, 4, 0, 0, 2}},
      {"panjabi", {14, 11, 1, 4, 7}, {14, 8, 1, 0, 3}},
      {"polo", {14, 6, 1, 2, 5}, {14, 5, 1, 0, 2}},
      {"shirt", {14, 7, 1, 6, 6}, {14, 6, 1, 0, 3}},
      {"shorts", {8, 6, 0, 1, 4}, {8, 6, 0, 0, 2}},
      {"skirt", {4, 5, 1, 1, 3}, {4, 3, 0, 1, 3}},
      {"trousers", {8, 11, 0, 1, 5}, {8, 6, 0, 0, 3}},
      {"tshirt", {15, 7, 3, 0, 5}, {15, 4, 1, 0, 2}},
  };
  for (const Row& row : rows) {
    // `at` throws for a missing key, so a class that has been renamed fails the test instead of
    // being compared as empty.
    const ClassSpec& c = built_in().classes.at(row.key);
    expect_counts(std::string(row.key) + " front", c.front, row.front);
    expect_counts(std::string(row.key) + " back", c.back, row.back);
  }
}

// The edges belong to the frame. Since x is later divided by 768 and y by 512, a point that passes
// here becomes a fraction from 0 to 1.
bool in_frame(double x, double y) {
  return x >= 0 && x <= 768 && y >= 0 && y <= 512;
}

// These are rules of the built-in document, not of the reader, which accepts closed details and
// points outside the frame. A shape added to the document has to meet them.
TEST(FlatsGeometryDocument, ShapesKeepTheFrameAndTheDrawingRules) {
  for (const auto& [key, c] : built_in().classes) {
    for (const auto& [name, view] : {std::pair{"front", &c.front}, std::pair{"back", &c.back}}) {
      std::string where = key + " " + name;
      for (const auto& polygon : view->outline) {
        // Symmetric about the centre line: every point has its mirror image.
        std::set<std::pair<double, double>> points;
        // The mirror of x is 768 - x: the t-shirt's cuff at 196 needs a point at 572 with the same
        // y, and a point at 384 is its own mirror. The set compares doubles exactly, so a pair
        // that is off by a fraction fails.
        for (FramePoint p : polygon) points.insert({p.x, p.y});
        for (FramePoint p : polygon) {
          EXPECT_TRUE(in_frame(p.x, p.y)) << where;
          EXPECT_TRUE(points.count({768 - p.x, p.y})) << where << " (" << p.x << ", " << p.y << ")";
        }
        // The first point is not repeated at the end.
        EXPECT_FALSE(polygon.front().x == polygon.back().x && polygon.front().y == polygon.back().y)
            << where;
      }
      for (const DetailSpec& d : view->details) {
        // A detail needs two points to make a line. None in the document is closed, and a dashed
        // one is a single straight segment.
        EXPECT_GE(d.pts.size(), 2u) << where;
        EXPECT_LE(d.pts.size(), 5u) << where;
        EXPECT_FALSE(d.closed) << where;
        if (d.dash) {
          EXPECT_EQ(d.pts.size(), 2u) << where;
        }
        for (FramePoint p : d.pts) EXPECT_TRUE(in_frame(p.x, p.y)) << where;
      }
      for (const CircleSpec& circle : view->circles) {
        // The radius is in frame units, before it is scaled by the width. The frame check below
        // covers the centre, not the circle's edge.
        EXPECT_GE(circle.r, 3) << where;
        EXPECT_LE(circle.r, 5) << where;
        EXPECT_TRUE(in_frame(circle.x, circle.y)) << where;
      }
      for (const CalloutSpec& callout : view->callouts) {
        EXPECT_TRUE(in_frame(callout.x, callout.y)) << where;
      }
    }
    // This walks the overrides of each class; the default anchors are compared number by number in
    // a later test. Both ends of the line must lie in the frame.
    for (const auto& [keyword, a] : c.pom_overrides) {
      EXPECT_TRUE(in_frame(a.x, a.y) && in_frame(a.x2, a.y2)) << key << " " << keyword;
    }
  }
}

// Exact comparison works because the coordinates come straight from the document, and the mirrored
// ones are whole numbers that 768 - x gives without rounding.
bool is_vertex(const std::vector<FramePoint>& polygon, double x, double y) {
  return std::any_of(polygon.begin(), polygon.end(),
                     [&](FramePoint p) { return p.x == x && p.y == y; });
}

// On one of the polygon's edges (its corners included).
bool on_outline(const std::vector<FramePoint>& polygon, double x, double y) {
  // Tests each edge in turn; the remainder in the second index joins the last point to the first,
  // as the outline does not repeat it. A zero cross product means the point is on the edge's line,
  // and the range test keeps it between the ends. For (300, 118) on the edge from (288, 118) to
  // (348, 118), it is 60 * 0 - 0 * 12 = 0, so the point counts.
  for (size_t i = 0; i < polygon.size(); ++i) {
    FramePoint a = polygon[i];
    FramePoint b = polygon[(i + 1) % polygon.size()];
    double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    bool between = x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
                   y <= std::max(a.y, b.y);
    if (std::abs(cross) < 1e-9 && between) return true;
  }
  return false;
}

// Lowest as seen on the garment: y grows downwards, so this is the largest value. It starts at 0,
// the top of the frame, which is also the answer for an empty polygon.
double lowest_y(const std::vector<FramePoint>& polygon) {
  double y = 0;
  for (FramePoint p : polygon) y = std::max(y, p.y);
  return y;
}

// The topmost point has the smallest y. The search starts at 512, the bottom edge of the frame.
double highest_y(const std::vector<FramePoint>& polygon) {
  double y = 512;
  for (FramePoint p : polygon) y = std::min(y, p.y);
  return y;
}

// The anchors and callouts point at fixed places, so the tops have to share these landmarks.
// Shoulders may lie anywhere on an edge, while underarms and cuffs must be corners of the outline.
TEST(FlatsGeometryDocument, TopsStandInTheirTPoseLandmarks) {
  enum class Sleeve { Short, Long, Dress };
  struct Row {
    const char* key;
    double shoulder_y;
    double shoulder_left;  // the right one mirrors it
    // A negative value means that the class has no underarm corner to check; the dress uses it.
    double underarm_y;
    Sleeve sleeve;
    // The hem may fall anywhere in this range, ends included. Equal values fix it, as for the
    // t-shirt at 424.
    double bottom_min;
    double bottom_max;
  };
  const Row rows[] = {
      {"tshirt", 118, 288, 196, Sleeve::Short, 424, 424},
      {"polo", 118, 288, 196, Sleeve::Short, 424, 424},
      {"shirt", 118, 288, 196, Sleeve::Long, 424, 472},
      {"panjabi", 118, 288, 196, Sleeve::Long, 472, 472},
      {"blazer", 118, 288, 196, Sleeve::Long, 424, 472},
      {"hoodie", 118, 282, 196, Sleeve::Long, 424, 472},
      {"dress", 120, 310, -1, Sleeve::Dress, 424, 472},
  };
  for (const Row& row : rows) {
    const ClassSpec& c = built_in().classes.at(row.key);
    for (const auto& [name, view] : {std::pair{"front", &c.front}, std::pair{"back", &c.back}}) {
      std::string where = std::string(row.key) + " " + name;
      const auto& outline = view->outline.at(0);
      // The t-shirt's left shoulder at 288 gives 768 - 288 = 480 on the right.
      const double right = 768 - row.shoulder_left;
      EXPECT_TRUE(on_outline(outline, row.shoulder_left, row.shoulder_y)) << where;
      EXPECT_TRUE(on_outline(outline, right, row.shoulder_y)) << where;
      if (row.underarm_y > 0) {
        EXPECT_TRUE(is_vertex(outline, row.shoulder_left, row.underarm_y)) << where;
        EXPECT_TRUE(is_vertex(outline, right, row.underarm_y)) << where;
      }
      switch (row.sleeve) {
        case Sleeve::Short:  // cuff edges x 196 and 572, y 118 to 182
          for (double x : {196.0, 572.0}) {
            EXPECT_TRUE(is_vertex(outline, x, 118) && is_vertex(outline, x, 182)) << where;
          }
          break;
        case Sleeve::Long:  // cuff edges x 118 and 650, y 118 to 168
          for (double x : {118.0, 650.0}) {
            EXPECT_TRUE(is_vertex(outline, x, 118) && is_vertex(outline, x, 168)) << where;
          }
          break;
        case Sleeve::Dress:  // short sleeves ending at x 248 and 520 on the shoulder line
          EXPECT_TRUE(is_vertex(outline, 248, 120) && is_vertex(outline, 520, 120)) << where;
          break;
      }
      EXPECT_GE(lowest_y(outline), row.bottom_min) << where;
      EXPECT_LE(lowest_y(outline), row.bottom_max) << where;
    }
  }
  // The hood rises above the shoulder line at 118, and its top at 72 must be the same in both
  // views.
  EXPECT_EQ(highest_y(built_in().classes.at("hoodie").front.outline.at(0)), 72);
  EXPECT_EQ(highest_y(built_in().classes.at("hoodie").back.outline.at(0)), 72);
}

// Turns points into pairs, which compare with == in whole lists and are printed by gtest when they
// differ.
std::vector<std::pair<double, double>> xy(const std::vector<FramePoint>& points) {
  std::vector<std::pair<double, double>> out;
  for (FramePoint p : points) out.emplace_back(p.x, p.y);
  return out;
}

using Points = std::vector<std::pair<double, double>>;

TEST(FlatsGeometryDocument, TheTshirtIsAsGiven) {
  const ClassSpec& t = built_in().classes.at("tshirt");
  const Points front = {{196, 118}, {288, 118}, {348, 118}, {360, 134}, {384, 140},
                        {408, 134}, {420, 118}, {480, 118}, {572, 118}, {572, 182},
                        {480, 196}, {476, 424}, {292, 424}, {288, 196}, {196, 182}};
  EXPECT_EQ(xy(t.front.outline.at(0)), front);
  // The back is the front with three neckline points changed: its centre dips to y 132 where the
  // front goes down to 140. The shoulders, sleeves and hem stay the same.
  Points back = front;
  back[3] = {362, 128};
  back[4] = {384, 132};
  back[5] = {406, 128};
  EXPECT_EQ(xy(t.back.outline.at(0)), back);

  const std::vector<Points> front_details = {
      {{348, 130}, {362, 146}, {384, 152}, {406, 146}, {420, 130}},
      {{292, 404}, {476, 404}},
      {{216, 118}, {216, 178}},
      {{552, 118}, {552, 178}},
      {{296, 392}, {472, 392}},
      {{228, 122}, {228, 176}},
      {{540, 122}, {540, 176}}};
  ASSERT_EQ(t.front.details.size(), front_details.size());
  for (size_t i = 0; i < front_details.size(); ++i) {
    EXPECT_EQ(xy(t.front.details[i].pts), front_details[i]) << i;
    // The dashed lines come last in the front's list, from index 4 on: the hem line and one line
    // on each sleeve. Inserting a detail before them would shift this limit and the index used
    // below.
    EXPECT_EQ(t.front.details[i].dash, i >= 4) << i;
  }
  // The back repeats the front's details 1 to 4, leaving out the neckline and the dashed sleeve
  // lines. Of these four only the last, the hem line, is dashed, which gives the test on index 3.
  const std::vector<Points> back_details = {front_details[1], front_details[2], front_details[3],
                                            front_details[4]};
  ASSERT_EQ(t.back.details.size(), back_details.size());
  for (size_t i = 0; i < back_details.size(); ++i) {
    EXPECT_EQ(xy(t.back.details[i].pts), back_details[i]) << i;
    EXPECT_EQ(t.back.details[i].dash, i == 3) << i;
  }

  // Order matters as much as position here, because a callout's number is its place in the list.
  // The neck at (384, 146) is first and so becomes callout 1.
  Points front_callouts;
  for (const CalloutSpec& c : t.front.callouts) front_callouts.emplace_back(c.x, c.y);
  EXPECT_EQ(front_callouts, (Points{{384, 146}, {216, 148}, {384, 404}, {288, 196}, {480, 118}}));
  Points back_callouts;
  for (const CalloutSpec& c : t.back.callouts) back_callouts.emplace_back(c.x, c.y);
  EXPECT_EQ(back_callouts, (Points{{384, 126}, {384, 404}}));
}

TEST(FlatsGeometryDocument, TheShirtCarriesSixButtonsOnTheCentreLine) {
  const auto& buttons = built_in().classes.at("shirt").front.circles;
  ASSERT_EQ(buttons.size(), 6u);
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i].x, 384);
    // Buttons stand 42 units apart, from y 180 for the first to 180 + 42 * 5 = 390 for the sixth.
    EXPECT_EQ(buttons[i].y, 180 + 42.0 * static_cast<double>(i));
    EXPECT_EQ(buttons[i].r, 4);
  }
}

struct AnchorRow {
  const char* keyword;
  double x, y, x2, y2;
  const char* view;
  const char* side;
};

// Walks the map and the rows side by side, so the rows must be written in the map's key order.
void expect_anchors(const std::string& where, const PomAnchorMap& map,
                    const std::vector<AnchorRow>& rows) {
  // Without equal sizes the iterator could run past the end of the map. A failure here leaves this
  // helper but not the test that called it, so a second map is still checked.
  ASSERT_EQ(map.size(), rows.size()) << where;
  auto it = map.begin();
  for (const AnchorRow& row : rows) {
    EXPECT_EQ(it->first, row.keyword) << where;
    const PomAnchor& a = it->second;
    // Comparing the four numbers as one list shows the whole line in a single failure message.
    EXPECT_EQ(std::vector<double>({a.x, a.y, a.x2, a.y2}),
              std::vector<double>({row.x, row.y, row.x2, row.y2}))
        << where << " " << row.keyword;
    EXPECT_EQ(a.view, row.view) << where << " " << row.keyword;
    EXPECT_EQ(a.label_side, row.side) << where << " " << row.keyword;
    ++it;
  }
}

// Both lists are searched for keywords, so an added or removed row can change which line a POM
// gets. "chest" and "bust" share one line, as do "length" and "body length".
TEST(FlatsGeometryDocument, DefaultAndTshirtAnchorsAreAsGiven) {
  expect_anchors("default", built_in().pom_anchors_default,
                 {{"armhole", 288, 118, 288, 196, "front", "left"},
                  {"body length", 420, 118, 420, 424, "front", "right"},
                  {"bottom opening", 292, 424, 476, 424, "front", "right"},
                  {"bust", 288, 216, 480, 216, "front", "right"},
                  {"chest", 288, 216, 480, 216, "front", "right"},
                  {"collar", 354, 100, 414, 100, "front", "right"},
                  {"cuff opening", 118, 118, 118, 168, "front", "left"},
                  {"hem opening", 292, 424, 476, 424, "front", "right"},
                  {"hem width", 292, 424, 476, 424, "front", "right"},
                  {"hip", 292, 330, 476, 330, "front", "right"},
                  {"length", 420, 118, 420, 424, "front", "right"},
                  {"neck opening", 348, 118, 420, 118, "front", "right"},
                  {"shoulder across", 288, 118, 480, 118, "front", "right"},
                  {"shoulder width", 288, 118, 480, 118, "front", "right"},
                  {"sleeve length", 288, 118, 118, 143, "front", "left"},
                  {"sleeve opening", 118, 118, 118, 168, "front", "left"},
                  {"waist", 292, 300, 476, 300, "front", "right"},
                  {"yoke", 384, 118, 384, 172, "back", "right"}});
  // An override counts even where it repeats the default numbers, as "body length" does. The
  // sleeve lines differ: the default ends at x 118, where a long sleeve has its cuff, and the
  // t-shirt's at 196.
  expect_anchors("tshirt", built_in().classes.at("tshirt").pom_overrides,
                 {{"body length", 420, 118, 420, 424, "front", "right"},
                  {"bottom opening", 292, 424, 476, 424, "front", "right"},
                  {"neck depth", 384, 118, 384, 140, "front", "right"},
                  {"neck opening", 348, 118, 420, 118, "front", "right"},
                  {"rib height", 384, 140, 384, 152, "front", "right"},
                  {"sleeve length", 288, 118, 196, 150, "front", "left"},
                  {"sleeve opening", 196, 118, 196, 182, "front", "left"}});
}

TEST(FlatsGeometryDocument, EachClassOverridesItsKeywords) {
  // Keyword, then its view and label side: front and right unless marked.
  struct Row {
    const char* key;
    // Written in key order without the marks, since the list is compared with a walk through the
    // map.
    std::vector<std::string> keywords;  // "keyword", "keyword|back", "keyword|left"
  };
  const Row rows[] = {
      {"blazer",
       {"back vent|back", "body length|back", "bottom opening", "chest", "lapel width|left",
        "waist"}},
      {"dress",
       {"armhole|left", "body length", "bust", "chest", "hem opening", "hip", "neck opening",
        "shoulder across", "sleeve length|left", "waist"}},
      {"hoodie",
       {"armhole|left", "body length", "bottom rib opening", "chest", "cuff opening|left",
        "hood height", "pocket width", "shoulder across", "sleeve length|left"}},
      {"panjabi",
       {"body length", "bottom opening", "collar width", "neck opening", "side slit|left"}},
      {"polo",
       {"body length", "bottom opening", "collar length", "cuff opening|left", "sleeve length|left",
        "yoke depth|back"}},
      {"shirt",
       {"body length", "bottom opening", "collar length", "cuff opening|left", "yoke depth|back"}},
      {"shorts",
       {"front rise", "hip", "inseam|left", "leg opening|left", "outseam|left", "thigh|left",
        "waist"}},
      {"skirt", {"hem opening", "hip", "length", "slit length|back", "waist"}},
      {"trousers",
       {"back rise|back", "front rise", "hip", "inseam|left", "knee|left", "leg opening|left",
        "outseam", "thigh|left", "waist"}},
      {"tshirt",
       {"body length", "bottom opening", "neck depth", "neck opening", "rib height",
        "sleeve length|left", "sleeve opening|left"}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> got;
    for (const auto& [keyword, a] : built_in().classes.at(row.key).pom_overrides) {
      // The mark for the back comes before the one for the left. An anchor with both would read
      // "keyword|back|left"; no row here has both.
      std::string mark;
      if (a.view == "back") mark = "|back";
      if (a.label_side == "left") mark += "|left";
      // Any view other than "back" would get no mark and pass as front, and the label side works
      // the same way. These two checks rule out other values, so that an unmarked keyword really
      // means front and right.
      EXPECT_TRUE(a.view == "front" || a.view == "back") << row.key << " " << keyword;
      EXPECT_TRUE(a.label_side == "left" || a.label_side == "right") << row.key << " " << keyword;
      got.push_back(keyword + mark);
    }
    EXPECT_EQ(got, row.keywords) << row.key;
  }
  // The anchors that other areas rely on by value.
  const PomAnchor& vent = built_in().classes.at("blazer").pom_overrides.at("back vent");
  // The vent is a vertical line on the centre at x 384, 442 - 360 = 82 units long.
  EXPECT_EQ(std::vector<double>({vent.x, vent.y, vent.x2, vent.y2}),
            std::vector<double>({384, 360, 384, 442}));
  // The rise runs down the centre line from y 150 to y 268. A name such as "Front rise" has no
  // default keyword to fall back on, so a class without this override gets no line for it.
  const PomAnchor& rise = built_in().classes.at("trousers").pom_overrides.at("front rise");
  EXPECT_EQ(std::vector<double>({rise.x, rise.y, rise.x2, rise.y2}),
            std::vector<double>({384, 150, 384, 268}));
}

}  // namespace
}  // namespace loomaris::flats
