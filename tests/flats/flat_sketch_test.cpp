// What the system takes from the flats geometry: the views of a class with the
// tshirt fallback, callouts numbered across both views, measuring lines found
// by keyword, and the views as JSON.
#include <gtest/gtest.h>

#include "flats/flat_sketch.hpp"
#include "json/canonical_writer.hpp"

namespace loomaris::flats {
namespace {

// Equality is judged on the written JSON, so two views match when their outlines, details with
// flags, and circles come out the same. Something that flat_view_to_json does not write would not
// be compared here.
bool same_view(const FlatView& a, const FlatView& b) {
  return flat_view_to_json(a) == flat_view_to_json(b);
}

// Keys are matched exactly, with no trimming or case folding: "Shirt" and " shirt" get the
// t-shirt's views, not the shirt's. The returned garment_class names the class that was served, so
// a caller can tell that the fallback was used.
TEST(FlatSketchLookup, UnknownOrMiscasedClassesServeTheTshirt) {
  const FlatSketch tshirt = lookup_flat_sketch("tshirt");
  EXPECT_EQ(tshirt.garment_class, "tshirt");
  for (const char* key : {"jacket", "Tshirt", "Shirt", "TSHIRT", "", " shirt", "shirt "}) {
    FlatSketch got = lookup_flat_sketch(key);
    EXPECT_EQ(got.garment_class, "tshirt") << key;
    EXPECT_TRUE(same_view(got.front, tshirt.front)) << key;
    EXPECT_TRUE(same_view(got.back, tshirt.back)) << key;
  }
  // The counterpart of the loop above: without a key that is served its own views, a lookup that
  // answered the t-shirt for everything would pass.
  FlatSketch shirt = lookup_flat_sketch("shirt");
  EXPECT_EQ(shirt.garment_class, "shirt");
  EXPECT_EQ(shirt.front.circles.size(), 6u);
  EXPECT_FALSE(same_view(shirt.front, tshirt.front));
}

// The document holds points in a frame 768 wide and 512 high. The lookup divides x by 768 and y by
// 512, so every consumer can place a view at its own size.
TEST(FlatSketchLookup, ViewsAreScaledToFractionsOfTheFrame) {
  const FlatSketch tshirt = lookup_flat_sketch("tshirt");
  ASSERT_EQ(tshirt.front.outline.size(), 1u);
  EXPECT_DOUBLE_EQ(tshirt.front.outline[0][0].x, 0.2552083333333333);  // 196 / 768
  EXPECT_DOUBLE_EQ(tshirt.front.outline[0][0].y, 0.23046875);          // 118 / 512
  // A bare detail keeps both flags off; a styled one keeps its dash.
  EXPECT_FALSE(tshirt.front.details[0].dash);
  EXPECT_FALSE(tshirt.front.details[0].closed);
  // The fifth detail is the t-shirt's dashed hem line, from (296, 392) to (472, 392) in the
  // document. The two lines below check its right end.
  EXPECT_TRUE(tshirt.front.details[4].dash);
  EXPECT_DOUBLE_EQ(tshirt.front.details[4].pts[1].x, 472.0 / 768);
  EXPECT_DOUBLE_EQ(tshirt.front.details[4].pts[1].y, 392.0 / 512);

  const FlatView front = lookup_flat_sketch("shirt").front;
  // The shirt's first button stands at (384, 180), which is on the centre line: 384 / 768 = 0.5.
  EXPECT_DOUBLE_EQ(front.circles[0].x, 0.5);
  EXPECT_DOUBLE_EQ(front.circles[0].y, 180.0 / 512);
  EXPECT_DOUBLE_EQ(front.circles[0].r, 4.0 / 768);  // radii scale with the width
}

// A spec may be parsed without "tshirt", and its known classes are still served. The missing
// fallback shows up when an unknown key needs it, and then the process ends instead of returning
// an empty view. EXPECT_DEATH runs each call in a child process, which is why the test can go on
// to the second one.
TEST(FlatSketchLookup, AGeometryWithoutTheFallbackClassStopsTheProgram) {
  const Spec spec = parse_flats_geometry(R"({"classes": {"polo": {"front": {}, "back": {}}}})");
  EXPECT_EQ(lookup_flat_sketch(spec, "polo").garment_class, "polo");
  EXPECT_DEATH(lookup_flat_sketch(spec, "dress"), "the fallback class must exist in the spec");
  EXPECT_DEATH(number_flat_callouts(spec, "dress"), "the fallback class must exist in the spec");
}

// One expected callout. It carries no number, because the number follows from its place in the
// list; reordering the rows of a class therefore changes the codes that the numbering test
// expects.
struct Callout {
  const char* view;
  const char* ref;
  const char* feature;
};

// Every class's callouts in document order: the front ones, then the back ones.
const std::map<std::string, std::vector<Callout>>& callout_table() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::map<std::string, std::vector<Callout>> table = {
      {"blazer",
       {{"front", "lapel", "Notch lapel, fused interlining, pick stitch edge"},
        {"front", "button", "Two-button front closure, buttonholes bartacked"},
        {"front", "pocket", "Flap pocket, pocketing bag inside"},
        {"front", "cuff", "Sleeve vent with button detail"},
        {"front", "hem", "Bottom hem, clean finish, lining attached"},
        {"front", "armhole", "Armhole, set-in sleeve with sleeve head wadding"},
        {"back", "vent", "Centre-back vent, bartack at vent top"},
        {"back", "label", "Back collar, size label centre back inside"},
        {"back", "seam", "Centre-back seam, shaped waist suppression"}}},
      {"dress",
       {{"front", "neck", "Scoop neckline, facing inside, topstitch edge"},
        {"front", "waist", "Waist seam, gathered skirt attached"},
        {"front", "sleeve", "Sleeve hem, narrow double fold"},
        {"front", "hem", "Skirt hem, narrow double fold"},
        {"front", "armhole", "Armhole, set-in sleeve"},
        {"back", "zipper", "Centre-back zipper, concealed, hook and eye at top"},
        {"back", "waist", "Back waist seam"},
        {"back", "label", "Back neck facing, size label centre back"}}},
      {"hoodie",
       {{"front", "hood", "Double-layer hood, drawcord with metal eyelets"},
        {"front", "drawcord", "Drawcord ends knotted, bartack at neck"},
        {"front", "pocket", "Kangaroo pocket, bartack at pocket mouth corners"},
        {"front", "cuff", "Rib cuff, flatlock seam"},
        {"front", "hem", "Rib bottom band"},
        {"front", "armhole", "Armhole, set-in sleeve"},
        {"back", "hood", "Hood back panel, centre seam"},
        {"back", "label", "Rib bottom band back, size label inside neck"}}},
      {"panjabi",
       {{"front", "collar", "Mandarin collar, fused interlining, topstitch 1/16 in from edge"},
        {"front", "button", "Front placket with 4 buttons, buttonholes bartacked"},
        {"front", "cuff", "Cuff band, single button closure"},
        {"front", "pocket", "Welt pocket at left chest height, pocketing inside"},
        {"front", "slit", "Side slit, bartack at slit top"},
        {"front", "hem", "Bottom hem, double-needle stitch, clean finish inside"},
        {"front", "armhole", "Armhole, set-in sleeve, seam allowance 1 cm"},
        {"back", "yoke", "Back yoke seam, topstitched"},
        {"back", "label", "Back collar stand, centre-back label inside"},
        {"back", "slit", "Side slit continues to back panel, bartacked"}}},
      {"polo",
       {{"front", "collar", "Flat-knit polo collar, tipping at edge"},
        {"front", "button", "Two-button placket, bartack at placket base"},
        {"front", "cuff", "Sleeve rib cuff, flatlock seam"},
        {"front", "hem", "Bottom hem with side vents, bartacked"},
        {"front", "armhole", "Armhole, set-in sleeve"},
        {"back", "label", "Back collar, neck tape inside, size label centre back"},
        {"back", "hem", "Back hem, side vent bartack"}}},
      {"shirt",
       {{"front", "collar", "Point collar with stand, fused interlining"},
        {"front", "button", "Front button placket, 6 buttons, spare button inside"},
        {"front", "cuff", "Barrel cuff, single button, sleeve placket above cuff"},
        {"front", "pocket", "Chest pocket, pointed bottom, bartack corners"},
        {"front", "hem", "Curved bottom hem, narrow double fold"},
        {"front", "armhole", "Armhole, set-in sleeve"},
        {"back", "yoke", "Back yoke with centre box pleat below"},
        {"back", "label", "Collar stand back, size label at centre back"},
        {"back", "cuff", "Cuff back, button closure"}}},
      {"shorts",
       {{"front", "waistband", "Waistband with button closure, belt loops"},
        {"front", "zipper", "Zip fly, bartack at fly base"},
        {"front", "pocket", "Slant front pocket, pocketing bag"},
        {"front", "hem", "Leg hem, double-needle stitch"},
        {"back", "pocket", "Back patch pocket, bartack corners"},
        {"back", "label", "Back waistband, size label inside"}}},
      {"skirt",
       {{"front", "waistband", "Waistband, button closure at back"},
        {"front", "seam", "A-line skirt panel, side seams overlocked"},
        {"front", "hem", "Hem, narrow double fold"},
        {"back", "zipper", "Centre-back zipper, concealed"},
        {"back", "label", "Back waistband, size label inside"},
        {"back", "slit", "Back vent or slit if specified, bartack top"}}},
      {"trousers",
       {{"front", "waistband", "Waistband with button closure, belt loops"},
        {"front", "zipper", "Zip fly, bartack at fly base"},
        {"front", "pocket", "Slant front pocket, pocketing bag"},
        {"front", "hem", "Leg hem, blind stitch"},
        {"front", "crease", "Front crease line pressed"},
        {"back", "pocket", "Back welt pocket, button closure"},
        {"back", "label", "Back waistband, size label inside"},
        {"back", "seam", "Back rise seam, double-stitched"}}},
      {"tshirt",
       {{"front", "neck", "Crew neck rib, double-needle topstitch, neck tape inside"},
        {"front", "sleeve", "Sleeve hem, double-needle coverstitch"},
        {"front", "hem", "Bottom hem, double-needle coverstitch"},
        {"front", "armhole", "Armhole, set-in sleeve, flatlock or overlock seam"},
        {"front", "shoulder", "Shoulder seam, tape reinforced"},
        {"back", "label", "Back neck rib, size label at centre back"},
        {"back", "hem", "Back hem, coverstitch"}}},
  };
  return table;
}

// Walks the table's classes and compares code, view, keyword and text for each callout.
// Coordinates are left to the t-shirt test below.
TEST(FlatCalloutNumbering, NumbersEveryClassAcrossBothViews) {
  for (const auto& [key, want] : callout_table()) {
    std::vector<NumberedCallout> got = number_flat_callouts(key);
    // Stops the test on a difference in length, since the loop below indexes both lists up to the
    // expected size.
    ASSERT_EQ(got.size(), want.size()) << key;
    for (size_t i = 0; i < want.size(); ++i) {
      // Codes start at 1 and do not restart at the back view. For the blazer, with six front
      // callouts, the back vent at index 6 gets "7".
      EXPECT_EQ(got[i].callout_code, std::to_string(i + 1)) << key;
      EXPECT_EQ(got[i].view, want[i].view) << key << " " << i + 1;
      EXPECT_EQ(got[i].ref, want[i].ref) << key << " " << i + 1;
      EXPECT_EQ(got[i].feature, want[i].feature) << key << " " << i + 1;
    }
  }
  // The panjabi has seven front and three back callouts, which makes it the table's one class with
  // a two-digit code. Codes are plain decimal text without padding.
  EXPECT_EQ(number_flat_callouts("panjabi").back().callout_code, "10");
  // The back continues the front's count: the shirt's back holds 7 to 9.
  std::vector<NumberedCallout> shirt = number_flat_callouts("shirt");
  EXPECT_EQ(shirt[5].view, "front");
  EXPECT_EQ(shirt[6].view, "back");
  EXPECT_EQ(shirt[6].callout_code, "7");
}

// "jacket" is unknown and "Trousers" is miscased, so both get the t-shirt's seven callouts,
// although "trousers" has a list of its own.
TEST(FlatCalloutNumbering, TheTshirtCalloutsAndTheFallback) {
  struct Want {
    const char* code;
    const char* view;
    const char* ref;
    double x, y;
  };
  // Positions are fractions of the frame. The sleeve callout stands at (216, 148) in the document:
  // 216 / 768 = 0.28125 and 148 / 512 = 0.2890625.
  const Want want[] = {
      {"1", "front", "neck", 0.5, 0.28515625},       {"2", "front", "sleeve", 0.28125, 0.2890625},
      {"3", "front", "hem", 0.5, 404.0 / 512},       {"4", "front", "armhole", 0.375, 0.3828125},
      {"5", "front", "shoulder", 0.625, 0.23046875}, {"6", "back", "label", 0.5, 0.24609375},
      {"7", "back", "hem", 0.5, 0.7890625}};
  for (const char* key : {"tshirt", "jacket", "Trousers"}) {
    std::vector<NumberedCallout> got = number_flat_callouts(key);
    ASSERT_EQ(got.size(), std::size(want)) << key;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].callout_code, want[i].code) << key;
      EXPECT_EQ(got[i].view, want[i].view) << key;
      EXPECT_EQ(got[i].ref, want[i].ref) << key;
      EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << key << " " << i + 1;
      EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << key << " " << i + 1;
    }
  }
}

// A keyword that is null and one that is left out both become an empty string, so readers of a
// numbered callout need not handle a missing value. The key "skirt" is not in this small spec and
// reaches "tshirt" through the fallback.
TEST(FlatCalloutNumbering, ACalloutWithoutKeywordHasAnEmptyRef) {
  const Spec spec = parse_flats_geometry(R"({"classes": {"tshirt": {
    "front": {"callouts": [[384, 256, "Print", null], {"x": 1, "y": 2, "feature": "Tag"}]},
    "back": {"callouts": [{"x": 768, "y": 512, "feature": "Hem", "ref": "hem"}]}}}})");
  std::vector<NumberedCallout> got = number_flat_callouts(spec, "skirt");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].ref, "");
  EXPECT_EQ(got[1].ref, "");
  EXPECT_EQ(got[2].ref, "hem");
  // Two front callouts come first, so the single back one is number 3. It stands in the frame's
  // far corner: 768 / 768 and 512 / 512 both give 1.
  EXPECT_EQ(got[2].callout_code, "3");
  EXPECT_EQ(got[2].x, 1.0);
  EXPECT_EQ(got[2].y, 1.0);
}

// The POM's name is searched, ignoring case, for the keywords of the class, and the longest one
// found wins. The default keywords are tried when no override matches. An unknown class is
// searched as the t-shirt.
TEST(PomAnchorResolution, FindsTheLongestKeywordOverridesFirst) {
  // Both ends are written in the document's 768 by 512 units and divided when compared, so the
  // rows can be checked against the geometry by eye.
  struct Want {
    double x, y, x2, y2;
    const char* view;
    const char* side;
  };
  // An empty `want` means that no keyword, override or default, occurs in the name, and so the POM
  // has no line to draw.
  struct Case {
    const char* key;
    const char* pom;
    std::optional<Want> want;
  };
  // The polo row with the same numbers gets there by another route: the polo has an override
  // "collar length", while the t-shirt falls through to the default "collar".
  const Want collar_default{354, 100, 414, 100, "front", "right"};
  const Case cases[] = {
      {"tshirt", "Neck opening", Want{348, 118, 420, 118, "front", "right"}},
      {"tshirt", "Neck depth front", Want{384, 118, 384, 140, "front", "right"}},
      // The default "armhole" is longer than "chest".
      {"tshirt", "1/2 chest, 1in below armhole", Want{288, 118, 288, 196, "front", "left"}},
      // "collar" ties with "length" at six letters and comes first in key order.
      {"tshirt", "Collar length", collar_default},
      {"tshirt", "Hip", Want{292, 330, 476, 330, "front", "right"}},
      {"polo", "Collar length", Want{354, 100, 414, 100, "front", "right"}},
      {"blazer", "Back vent length", Want{384, 360, 384, 442, "back", "right"}},
      {"skirt", "Slit length", Want{384, 372, 384, 440, "back", "right"}},
      // The override "length" wins over the longer default "sleeve length".
      {"skirt", "Sleeve length", Want{400, 110, 400, 440, "front", "right"}},
      {"blazer", "Sleeve length", Want{288, 118, 118, 143, "front", "left"}},
      {"trousers", "Front rise", Want{384, 150, 384, 268, "front", "right"}},
      {"tshirt", "Front rise", std::nullopt},
      {"Trousers", "Front rise", std::nullopt},
      {"jacket", "Neck opening", Want{348, 118, 420, 118, "front", "right"}},
      {"dress", "WAIST (relaxed)", Want{316, 290, 452, 290, "front", "right"}},
      {"tshirt", "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ResolvedPomAnchor> got = resolve_pom_anchor(c.key, c.pom);
    // Once both sides are known to agree, the check on `got` below also guards `want`, which is
    // dereferenced for the rest of the loop body.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.key << " " << c.pom;
    if (!got) continue;
    EXPECT_EQ(got->view, c.want->view) << c.key << " " << c.pom;
    EXPECT_EQ(got->label_side, c.want->side) << c.key << " " << c.pom;
    EXPECT_DOUBLE_EQ(got->x, c.want->x / 768) << c.key << " " << c.pom;
    EXPECT_DOUBLE_EQ(got->y, c.want->y / 512) << c.key << " " << c.pom;
    EXPECT_DOUBLE_EQ(got->x2, c.want->x2 / 768) << c.key << " " << c.pom;
    EXPECT_DOUBLE_EQ(got->y2, c.want->y2 / 512) << c.key << " " << c.pom;
  }
  // As the pack's diagrams read them: the blazer's vent in fractions.
  std::optional<ResolvedPomAnchor> vent = resolve_pom_anchor("blazer", "Back vent length");
  ASSERT_TRUE(vent);
  // The vent runs from y 360 to y 442 in the document: 360 / 512 = 0.703125 and 442 / 512 =
  // 0.86328125.
  EXPECT_DOUBLE_EQ(vent->y, 0.703125);
  EXPECT_DOUBLE_EQ(vent->y2, 0.86328125);
}

// The object holds the two views and nothing else: garment_class is not written, so a caller that
// needs to know which class was served must take it from the sketch.
TEST(FlatSketchJson, WritesBothViewsWithEveryMember) {
  Json sketch = flat_sketch_to_json(lookup_flat_sketch("tshirt"));
  ASSERT_TRUE(sketch.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : sketch.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"back", "front"}));

  // The compact text has no spaces and its members stand in key order, which lets the searches
  // below span several members. The first detail begins at (348, 130): 348 / 768 = 0.453125 and
  // 130 / 512 = 0.25390625.
  const std::string text = json::to_compact(sketch);
  // The front outline begins with the scaled (196, 118).
  EXPECT_NE(text.find(R"("front":{"circles":[],"details":[{"closed":false,"dash":false,"pts":)"
                      R"([[0.453125,0.25390625],)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("outline":[[[0.2552083333333333,0.23046875],[0.375,0.23046875],)"),
            std::string::npos)
      << text;
  // The dashed hem stitch line of the back.
  EXPECT_NE(text.find(R"({"closed":false,"dash":true,"pts":[[0.3854166666666667,0.765625],)"
                      R"([0.6145833333333334,0.765625]]})"),
            std::string::npos)
      << text;
  // Each detail is written with exactly three members, the bare point lists included, so a reader
  // finds both flags as booleans and needs no defaults.
  for (const char* view : {"back", "front"}) {
    for (const Json& detail : sketch[view]["details"]) {
      EXPECT_EQ(detail.size(), 3u);
      EXPECT_TRUE(detail["closed"].is_boolean() && detail["dash"].is_boolean());
    }
  }

  Json shirt = flat_sketch_to_json(lookup_flat_sketch("shirt"));
  ASSERT_EQ(shirt["front"]["circles"].size(), 6u);
  // A circle is written as a bare [x, y, r] array. The first button gives 180 / 512 = 0.3515625
  // and, with its radius divided by the width, 4 / 768 = 0.0052.
  EXPECT_EQ(json::to_compact(shirt["front"]["circles"][0]), "[0.5,0.3515625,0.005208333333333333]");
  // A view without circles writes an empty array, not null and not a missing member.
  EXPECT_EQ(shirt["back"]["circles"], Json::array());
}

}  // namespace
}  // namespace loomaris::flats
