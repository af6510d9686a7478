// Starter pack details: the production ratio, which stored details rows get
// the defaults at all, and which fields a default fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/canonical_writer.hpp"
#include "lab/starter/details.hpp"
#include "lab/starter/sizes.hpp"

namespace loomaris {
namespace {

using namespace lab::starter;
using Texts = std::vector<std::string>;

// Both tests that let the care text be filled compare against this whole string, so the default's
// wording and this copy have to change together.
const char* kCareText =
    "Machine wash cold with similar colours. Do not bleach. Tumble dry low. Warm iron if needed.";

// A details row that needs none of the defaults.
lab::VersionDetails complete_row() {
  // Care text, three quality values and a sized ratio are enough for a row to count as complete.
  // Label specs, care symbols, aql_level and fibre content stay unset here, and the "complete"
  // case below still expects no defaults.
  lab::VersionDetails row;
  row.care_text_en = "Hand wash only";
  // 1.5 and the buyer's standard differ from the defaults of 2.5 and "ISO 2859-1", so a test can
  // tell a kept value from a filled one.
  row.aql_major = 1.5;
  row.sampling_standard = "Buyer standard";
  row.notes_to_factory = "Call before cutting";
  row.production_ratio = Json{{"M", 5}};
  return row;
}

TEST(StarterDetails, StarterSizeSet) {
  // Ties the size list to its stored JSON text, order included; changing one without the other
  // fails here.
  EXPECT_EQ(json::to_compact(Json(starter_size_set())), kStarterSizeSetJson);
  EXPECT_EQ(kStarterBaseSize, "M");
}

TEST(StarterDetails, ProductionRatio) {
  struct Case {
    const char* style_text;
    // Keys are written in byte order, not size order, so "L" comes before "M" and "S", and "3XL"
    // before them all.
    const char* ratio;
  } cases[] = {
      {"Basic Crew Tee Tops ", R"({"L":3,"M":3,"S":2,"XL":2,"XXL":1})"},
      {"", R"({"L":3,"M":3,"S":2,"XL":2,"XXL":1})"},
      {"Kids Hoodie", R"({"L":1,"M":1,"S":1,"XL":1,"XXL":1})"},
      {"BOYS KIDSWEAR", R"({"L":1,"M":1,"S":1,"XL":1,"XXL":1})"},
      {"Skidproof jogger", R"({"L":1,"M":1,"S":1,"XL":1,"XXL":1})"},  // a plain substring
      {"K I D", R"({"L":3,"M":3,"S":2,"XL":2,"XXL":1})"},
  };
  for (const auto& c : cases) {
    // "kid" anywhere in the text, in any letter case, gives one garment per size, five in all.
    // Other texts, the empty one included, get the 3+3+2+2+1 curve of eleven. "K I D" does not
    // match because the letters must be adjacent.
    EXPECT_EQ(json::to_compact(starter_production_ratio(c.style_text, starter_size_set())), c.ratio)
        << c.style_text;
  }
}

// The ratio names exactly the pack's sizes: the letter curve where a size is
// on it, one garment per size elsewhere.
TEST(StarterDetails, ProductionRatioCoversThePackSizes) {
  struct Case {
    const char* style_text;
    // An empty list falls back to the five starter sizes instead of giving an empty ratio, which
    // would count as missing on the next load.
    Texts sizes;
    const char* ratio;
  } cases[] = {
      {"Tee", {"S", "M", "L", "XL", "XXL"}, R"({"L":3,"M":3,"S":2,"XL":2,"XXL":1})"},
      {"Trousers", {"30", "32", "34", "36"}, R"({"30":1,"32":1,"34":1,"36":1})"},
      {"Dress", {"S", "M", "L"}, R"({"L":3,"M":3,"S":2})"},
      {"Scarf", {"Free"}, R"({"Free":1})"},
      {"Tee", {"M"}, R"({"M":3})"},
      {"Tee", {"XS", "S", "M", "L", "XL", "3XL"}, R"({"3XL":1,"L":3,"M":3,"S":2,"XL":2,"XS":1})"},
      {"Tee", {"s", "m"}, R"({"m":1,"s":1})"},  // labels compared exactly
      {"Kids tee", {"2Y", "4Y", "S"}, R"({"2Y":1,"4Y":1,"S":1})"},
      {"Tee", {}, R"({"L":3,"M":3,"S":2,"XL":2,"XXL":1})"},
  };
  for (const auto& c : cases) {
    // Each size is looked up by itself: XS to XL plus 3XL gives 1+2+3+3+2+1, since XS and 3XL are
    // not on the curve. A kids text switches the curve off altogether, so "S" beside "2Y" gets 1
    // and not 2.
    EXPECT_EQ(json::to_compact(starter_production_ratio(c.style_text, c.sizes)), c.ratio)
        << c.style_text << " " << Json(c.sizes).dump();
  }
  // The same rule seen through the details builder: the pack's own sizes must reach the ratio, not
  // the starter set.
  auto in = build_default_details(std::nullopt, "Chino Trousers", {"30", "32", "34", "36"}, {});
  EXPECT_EQ(json::to_compact(*in->production_ratio), R"({"30":1,"32":1,"34":1,"36":1})");
}

TEST(StarterDetails, NewVersionGetsEveryDefault) {
  // An absent row stands for a version without stored details, so every field that has a default
  // is filled.
  auto in = build_default_details(std::nullopt, "Basic Tee", starter_size_set(), "100% Cotton");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->care_text_en, kCareText);
  // Only the English care text has a default; this one stays absent.
  EXPECT_FALSE(in->care_text_bn);
  EXPECT_EQ(in->care_symbols, (Texts{"wash_30", "do_not_bleach", "tumble_low", "warm_iron"}));
  EXPECT_EQ(json::to_compact(*in->production_ratio), R"({"L":3,"M":3,"S":2,"XL":2,"XXL":1})");
  EXPECT_EQ(in->measurements_basis,
            "Category default measurements — confirm against the approved sample before bulk.");
  EXPECT_EQ(in->aql_level, "II");
  // Zero is a real value here: an absent field would not compare equal to 0.
  EXPECT_EQ(in->aql_critical, 0);
  EXPECT_EQ(in->aql_major, 2.5);
  EXPECT_EQ(in->aql_minor, 4.0);
  EXPECT_EQ(in->sampling_standard, "ISO 2859-1");
  EXPECT_EQ(in->inspection_level, "General II");
  EXPECT_EQ(in->sampling_type, "Single");
  EXPECT_EQ(in->main_label_spec,
            "Woven main label — confirm material, fold, dimensions and content");
  EXPECT_EQ(in->care_label_spec,
            "Printed care/content label — confirm material, dimensions, fibre content, care "
            "symbols and origin");
  EXPECT_EQ(in->hangtag_spec, "Hangtag — confirm board, dimensions, attachment and content");
  EXPECT_EQ(in->carton_marks, "Style / colour / size ratio / quantity / PO — confirm");
  EXPECT_EQ(in->barcode_spec, "Confirm symbology and placement (polybag / hangtag / carton)");
  EXPECT_EQ(in->fibre_content, "100% Cotton");
  EXPECT_EQ(in->notes_to_factory,
            "No deviation from this pack without written approval. Submit a measurement report "
            "with each sample stage; lab-dip approval in writing before bulk fabric.");
  // Nothing else is invented.
  EXPECT_FALSE(in->design_intent || in->fit_intent || in->key_features || in->care_library_id ||
               in->shrinkage_max_pct || in->fold_method || in->pcs_per_carton || in->weight_unit ||
               in->compliance_mode || in->artwork_none_confirmed || in->origin_country ||
               in->department || in->season_label);
}

TEST(StarterDetails, FibreContentFromTheComposition) {
  struct Case {
    std::optional<std::string> stored;
    std::optional<std::string> composition;
    std::optional<std::string> fibre_content;
  } cases[] = {
      {{}, {}, {}},
      {{}, "  ", {}},
      {{}, " 95% Cotton ", " 95% Cotton "},
      {" ", "95% Cotton", "95% Cotton"},
      {"100% Linen", "95% Cotton", "100% Linen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    // The row is otherwise empty, so it needs defaults in every case and the result is present
    // even where the stored fibre content is kept.
    lab::VersionDetails row;
    row.fibre_content = c.stored;
    auto in = build_default_details(row, "", starter_size_set(), c.composition);
    ASSERT_TRUE(in);
    // The composition is tested for blankness but copied untrimmed, so " 95% Cotton " keeps its
    // spaces while two spaces alone leave the field absent. A stored blank counts as missing;
    // stored "100% Linen" wins over the composition.
    EXPECT_EQ(in->fibre_content, c.fibre_content);
  }
}

// Which rows are touched at all: one without care text, without a quality
// parameter or without a sized ratio.
TEST(StarterDetails, RowsThatNeedDefaults) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*change)(lab::VersionDetails&);
    bool touched;
  } cases[] = {
      {"complete", [](lab::VersionDetails&) {}, false},
      {"only label specs missing", [](lab::VersionDetails& r) { r.main_label_spec = " "; }, false},
      {"no measurements basis or AQL level", [](lab::VersionDetails& r) { r.aql_level.reset(); },
       false},
      {"care text of spaces", [](lab::VersionDetails& r) { r.care_text_en = "  "; }, true},
      {"no care text", [](lab::VersionDetails& r) { r.care_text_en.reset(); }, true},
      {"no aql_major", [](lab::VersionDetails& r) { r.aql_major.reset(); }, true},
      {"blank sampling standard", [](lab::VersionDetails& r) { r.sampling_standard = ""; }, true},
      {"no notes to factory", [](lab::VersionDetails& r) { r.notes_to_factory.reset(); }, true},
      {"empty ratio", [](lab::VersionDetails& r) { r.production_ratio = Json::object(); }, true},
      {"ratio not an object",
       [](lab::VersionDetails& r) {
         // This brace list makes a JSON array, which has no sizes to read and so counts as a
         // missing ratio.
         r.production_ratio = Json{1, 2};
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh row for each case keeps one case's change from triggering the next.
    auto row = complete_row();
    c.change(row);
    // An absent result means the row is left alone. The composition is passed although the row has
    // no fibre content, which shows that a missing fibre content does not trigger the defaults by
    // itself.
    EXPECT_EQ(build_default_details(row, "", starter_size_set(), "100% Cotton").has_value(),
              c.touched);
  }
}

// A row that needs defaults keeps what it has: a default fills only a field
// that is absent (or blank, for the texts that say so).
TEST(StarterDetails, DefaultsFillOnlyMissingFields) {
  auto row = complete_row();
  // The blank care text is what makes this otherwise complete row need defaults; without it the
  // builder would return nothing and no field could be checked.
  row.care_text_en = " ";
  row.care_text_bn = "bn";
  row.design_intent = "Relaxed tee";
  row.key_features = {"Drop shoulder"};
  row.care_symbols = {"dry_clean"};
  row.measurements_basis = "";  // present: kept although blank
  row.aql_level = "";
  row.aql_minor = 6.5;
  // A tab counts as blank, so this spec is replaced, unlike the empty aql_level above, which is
  // kept as present.
  row.main_label_spec = "\t";
  row.hangtag_spec = "Kraft board";
  row.pcs_per_carton = 24;
  row.artwork_none_confirmed = true;
  row.deviation_rule = "none";

  // "Kids tee" would give a ratio of ones, so the {"M":5} expected below can only be the stored
  // one.
  auto in = build_default_details(row, "Kids tee", starter_size_set(), {});
  ASSERT_TRUE(in);
  EXPECT_EQ(in->care_text_en, kCareText);
  EXPECT_EQ(in->care_text_bn, "bn");
  EXPECT_EQ(in->design_intent, "Relaxed tee");
  EXPECT_EQ(in->key_features, Texts{"Drop shoulder"});
  EXPECT_EQ(in->care_symbols, Texts{"dry_clean"});
  EXPECT_EQ(in->measurements_basis, "");
  EXPECT_EQ(in->aql_level, "");
  EXPECT_EQ(in->aql_major, 1.5);
  EXPECT_EQ(in->aql_minor, 6.5);
  // Filling goes field by field: critical was absent and gets its default although major and minor
  // keep their stored values.
  EXPECT_EQ(in->aql_critical, 0);
  EXPECT_EQ(in->main_label_spec,
            "Woven main label — confirm material, fold, dimensions and content");
  EXPECT_EQ(in->hangtag_spec, "Kraft board");
  EXPECT_EQ(in->sampling_standard, "Buyer standard");
  EXPECT_EQ(in->notes_to_factory, "Call before cutting");
  EXPECT_EQ(json::to_compact(*in->production_ratio), R"({"M":5})");  // a sized ratio stays
  EXPECT_EQ(in->pcs_per_carton, 24);
  EXPECT_EQ(in->artwork_none_confirmed, true);
  EXPECT_EQ(in->deviation_rule, "none");
  // No composition was passed, so there is nothing to fill this from.
  EXPECT_FALSE(in->fibre_content);

  // The stored row holds a plain list, so an empty one is how it says "no symbols"; it is filled
  // with the four defaults, as the empty ratio object is with the kids ratio.
  row.care_symbols.clear();
  row.production_ratio = Json::object();
  in = build_default_details(row, "Kids tee", starter_size_set(), {});
  EXPECT_EQ(in->care_symbols->size(), 4u);
  EXPECT_EQ(json::to_compact(*in->production_ratio), R"({"L":1,"M":1,"S":1,"XL":1,"XXL":1})");
}

TEST(StarterDetails, QualityDefaultsNeeded) {
  EXPECT_FALSE(details_need_quality_defaults(complete_row()));
  auto row = complete_row();
  // An ideographic space: blankness covers spaces outside ASCII too, so a check for ASCII
  // whitespace alone would fail here.
  row.notes_to_factory = "\u3000";
  EXPECT_TRUE(details_need_quality_defaults(row));
  EXPECT_TRUE(details_need_quality_defaults(lab::VersionDetails{}));
}

}  // namespace
}  // namespace loomaris
