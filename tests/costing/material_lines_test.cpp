// Material lines from the bill of materials: the BOM hash, the line types,
// staleness and regeneration with its one-currency check.
#include <gtest/gtest.h>

#include "costing/material_lines.hpp"
#include "costing_fixture.hpp"
#include "json/canonical_writer.hpp"

namespace loomaris {
namespace {

using testing::BomRow;
using testing::CostingWorkspace;

// The expected hashes are literals, so any change to the canonical text, be it a field name, the
// order of keys or the way a number is written, fails here. Such a change would also make stored
// hashes differ from newly computed ones and so turn unchanged sheets stale.
TEST(BomHash, HashesTheTwelveCostingFieldsAsCanonicalText) {
  EXPECT_EQ(costing::compute_bom_hash({}),
            "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");  // "[]"
  lab::BomLine a;
  // The id is not among the hashed fields, so a BOM line written again with the same values under
  // a new id leaves the hash as it was.
  a.id = 11;
  a.line_code = "F-01";
  a.group_name = "main fabric";
  // The quotes are escaped in the text, while the dash and the Bengali letters go in as they are.
  a.component = "Shell \"A\" — নীল";
  a.detail = "100% cotton\n\x01";
  a.consumption_per_pc = 1.25;
  a.unit = "m";
  a.wastage_pct = 4;
  a.unit_cost_minor = 350;
  // The currency is hashed exactly as stored, blanks and lower case included, although the costing
  // itself accepts such a value as USD.
  a.currency = " usd ";
  a.sort_order = -1;
  // Fields outside the twelve take no part.
  a.colour = "Indigo";
  a.placement = "body";
  a.line_total_minor = 455;
  lab::BomLine b;
  b.id = 12;
  b.line_code = "T-01";
  b.group_name = "thread";
  b.component = "Thread";
  b.supplier_name = "Coats";
  b.vendor_id = 7;
  // Negative zero keeps its sign in the text as -0.0, and a whole number such as 4 is written 4.0.
  b.wastage_pct = -0.0;
  // The text, hashed by Python's hashlib:
  // [{"component":"Shell \"A\" — নীল","consumption_per_pc":1.25,"currency":" usd ",
  // "group_name":"main fabric","line_code":"F-01","sort_order":-1,"detail":
  // "100% cotton\n\u0001","supplier_name":null,"unit":"m","unit_cost_minor":350,
  // "vendor_id":null,"wastage_pct":4.0},{"component":"Thread","consumption_per_pc":null,
  // "currency":null,"group_name":"thread","line_code":"T-01","sort_order":0,
  // "detail":"","supplier_name":"Coats","unit":"","unit_cost_minor":null,
  // "vendor_id":7,"wastage_pct":-0.0}]
  std::vector<lab::BomLine> lines{a, b};
  EXPECT_EQ(costing::compute_bom_hash(lines),
            "e26a9ec3a2d5918b2a57157ffca8ef77900f2bc64cb6df3e3ffb6937d1280dce");
  std::vector<lab::BomLine> swapped{b, a};
  // The lines are hashed in the order given, so the caller must pass them in a stable order or an
  // unchanged BOM would look changed.
  EXPECT_NE(costing::compute_bom_hash(swapped), costing::compute_bom_hash(lines));
}

// The order is that of the words checked, not of the words in the group name: "Printed fabric"
// holds "print" first, yet it is fabric, because fabric is looked for earlier. In the same way
// "Embroidery thread" goes to embroidery/print. Case does not matter, and an empty group falls to
// trim.
TEST(BomLineTypes, TheFirstWordTheGroupHoldsDecides) {
  struct Case {
    const char* group;
    const char* type;
  } cases[] = {
      {"Printed fabric", "fabric"},
      {"main FABRIC", "fabric"},
      {"Screen print", "embroidery/print"},
      {"Embroidery thread", "embroidery/print"},
      {"Thread", "trim"},
      {"Label", "trim"},
      {"Poly bag packaging", "packaging"},
      {"Transport", "transport"},
      {"Garment finishing", "finishing"},
      {"", "trim"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(costing::line_type_for_group(c.group), c.type) << c.group;
  }
}

// A USD sheet of a style with a working version of five BOM lines.
struct Costed {
  // The members are initialised in the order they are declared, and each uses the one before it:
  // the style needs the workspace, the pack the style and the version the pack. Reordering them
  // would read members not yet set.
  CostingWorkspace ws;
  int64_t style = ws.style("PJ-01");
  int64_t pack = ws.pack(style);
  int64_t version = ws.version(pack, 1, true);
  int64_t sheet = 0;

  // The BOM rows go in before the sheet is made, because creating the sheet derives its lines and
  // its hash from them. A constructor cannot use the ASSERT macros, so a failed creation is
  // reported and the sheet id falls back to 0.
  explicit Costed(std::vector<BomRow> rows) {
    for (const auto& r : rows) ws.bom(version, r);
    auto made = ws.create(style, Json{{"currency", "usd"}, {"version_id", version}});
    EXPECT_EQ(made.status, 201) << json::to_compact(made.body);
    sheet = made.body.value("id", int64_t{0});
  }
  // Every call asks the route again, so a test that changes the tables with SQL sees the staleness
  // as it stands at that moment.
  Json view() { return ws.sheet_call("GET", sheet).body; }
};

TEST(MaterialLines, DerivedLinesFollowTheBom) {
  // The three rows show what a USD sheet accepts as currency: " usd " with blanks, none at all and
  // an empty text. Only the first has both consumption and unit cost, 1.25 x 1.04 x 350 = 455, so
  // it alone makes up the direct cost.
  Costed c({
      {"F-01", "Printed fabric", "Shell", "100% cotton", 1.25, "yd", 4, 350, " usd "},
      {"T-01", "Thread", "Thread", "   ", 2.0, "cone", 0, std::nullopt, std::nullopt, 1},
      {"L-01", "Label", "Main label", "", std::nullopt, "pc", 0, 120, "", 2},
  });
  auto lines = c.view()["lines"];
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["description"], "Shell — 100% cotton");
  EXPECT_EQ(lines[0]["line_type"], "fabric");
  EXPECT_EQ(lines[0]["amount_minor"], 455);
  EXPECT_EQ(lines[0]["bom_line_code"], "F-01");
  EXPECT_EQ(lines[0]["unit"], "yd");
  EXPECT_EQ(lines[0]["wastage_pct"], 4.0);
  // A blank detail leaves the component alone; an unpriced line is 0.
  EXPECT_EQ(lines[1]["description"], "Thread");
  EXPECT_EQ(lines[1]["line_type"], "trim");
  EXPECT_EQ(lines[1]["amount_minor"], 0);
  EXPECT_EQ(lines[1]["unit_cost_minor"], nullptr);
  EXPECT_EQ(lines[2]["amount_minor"], 0);
  EXPECT_EQ(c.view()["direct_cost_minor"], 455);
  EXPECT_EQ(c.view()["stale"], false);
}

TEST(MaterialLines, RegenerationReplacesDerivedLinesAndKeepsManualOnes) {
  Costed c({{"F-01", "fabric", "A", "", 1.0, "m", 0, 100},
            {"F-02", "fabric", "B", "", 1.0, "m", 0, 200},
            {"T-01", "trim", "C", "", 1.0, "pc", 0, 10},
            {"T-02", "trim", "D", "", 1.0, "pc", 0, 20},
            {"T-03", "trim", "E", "", 1.0, "pc", 0, 30}});
  // The interface sends the derived lines back edited, with two manual lines.
  Json lines = c.view()["lines"];
  // The changed descriptions show later that derived lines are rebuilt from the BOM: "edited" must
  // be gone after the calculation.
  for (auto& line : lines) line["description"] = "edited";
  lines.push_back(Json{
      {"line_type", "CM"}, {"description", "Sewing"}, {"amount_minor", 900}, {"sort_order", 50}});
  // The sort orders -1 and 50 put the two manual lines on either side of the derived ones, which
  // all have 0.
  lines.push_back(Json{{"line_type", "other"},
                       {"description", "Testing"},
                       {"amount_minor", 40},
                       {"sort_order", -1}});
  ASSERT_EQ(c.ws.sheet_call("PUT", c.sheet, "", Json{{"lines", lines}}).status, 200);
  // The edit itself does not regenerate: the five derived lines are kept as sent, next to the two
  // manual ones.
  EXPECT_EQ(c.view()["lines"].size(), 7u);
  // The BOM drops two lines; the next calculation regenerates.
  // As a BOM replace does, the links of the derived lines are cleared; their codes stay.
  c.ws.db().exec(
      "UPDATE cost_lines SET bom_line_id = NULL;"
      "DELETE FROM tech_pack_bom_lines WHERE line_code IN ('F-02', 'T-03')");
  EXPECT_EQ(c.view()["stale"], true);
  auto done = c.ws.sheet_call("POST", c.sheet, "/calculate");
  ASSERT_EQ(done.status, 200) << json::to_compact(done.body);
  std::vector<std::string> seen;
  for (const auto& line : done.body["lines"]) seen.push_back(line["description"]);
  // B and E left with their BOM lines, and the others have their component names back. The manual
  // lines survive in their sorted places, although by now no line has a BOM link to tell the two
  // kinds apart.
  EXPECT_EQ(seen, (std::vector<std::string>{"Testing", "A", "C", "D", "Sewing"}));
  EXPECT_EQ(done.body["direct_cost_minor"], 40 + 100 + 10 + 20 + 900);
  EXPECT_EQ(done.body["stale"], false);
  EXPECT_EQ(done.body["stale_reason"], nullptr);

  // A BOM without lines removes every derived line; its hash is that of "[]".
  c.ws.db().exec("UPDATE cost_lines SET bom_line_id = NULL; DELETE FROM tech_pack_bom_lines");
  done = c.ws.sheet_call("POST", c.sheet, "/calculate");
  // Only "Testing" and "Sewing" remain.
  EXPECT_EQ(done.body["lines"].size(), 2u);
  EXPECT_EQ(done.body["source_bom_hash"],
            "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");
}

TEST(MaterialLines, OneSheetOneCurrency) {
  Costed c({{"F-01", "fabric", "Shell", "", 1.0, "m", 0, 100, "  usd\t"}});
  EXPECT_EQ(c.view()["lines"].size(), 1u);
  // The line is added after the sheet was made, so the mixed currency is met by the calculation
  // and not by the creation.
  int64_t eur = c.ws.bom(c.version, {"T-07", "trim", "Zip", "", 1.0, "pc", 0, 50, " EUR "});
  // This is the hash stored when the sheet was generated, not one of the BOM as it now stands, so
  // it still describes the BOM without the zip.
  std::string hash = c.view()["source_bom_hash"];
  auto refused = c.ws.sheet_call("POST", c.sheet, "/calculate");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(testing::error_message(refused),
            "validation error: BOM line T-07 (id " + std::to_string(eur) +
                ") is priced in EUR but this sheet is in USD — one sheet, one currency");
  // Nothing changed: the old line, the old hash, still stale.
  auto view = c.view();
  // A refused calculation must leave the sheet whole; had the old lines been removed before the
  // refusal and not restored, this would be 0.
  EXPECT_EQ(view["lines"].size(), 1u);
  EXPECT_EQ(view["source_bom_hash"], hash);
  EXPECT_EQ(view["stale"], true);
}

// The first three changes touch fields outside the hash and leave the sheet fresh. The others each
// change one hashed field, or add a line, and make it stale.
TEST(Staleness, OnlyTheCostingFieldsOfTheSourceBomCount) {
  struct Case {
    const char* change;
    bool stale;
  } cases[] = {
      {"UPDATE tech_pack_bom_lines SET colour = 'Red'", false},
      {"UPDATE tech_pack_bom_lines SET placement = 'collar'", false},
      {"UPDATE tech_pack_bom_lines SET approval_status = 'approved'", false},
      {"UPDATE tech_pack_bom_lines SET wastage_pct = 5", true},
      {"UPDATE tech_pack_bom_lines SET unit_cost_minor = 351", true},
      {"UPDATE tech_pack_bom_lines SET sort_order = 3", true},
      {"UPDATE tech_pack_bom_lines SET unit = 'yd'", true},
      {"UPDATE tech_pack_bom_lines SET line_code = 'F-09'", true},
      {"UPDATE tech_pack_bom_lines SET currency = 'usd'", true},
      {"UPDATE tech_pack_bom_lines SET supplier_name = 'Mills'", true},
      {"INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component) "
       "SELECT version_id, 'X-1', 'trim', 'Hook' FROM tech_pack_bom_lines",
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.change);
    // A new workspace for each row keeps the changes from adding up. With a single BOM line, the
    // updates need no WHERE and the INSERT from SELECT adds exactly one row.
    Costed c({{"F-01", "fabric", "Shell", "", 1.25, "m", 4, 350}});
    c.ws.db().exec(k.change);
    auto view = c.view();
    EXPECT_EQ(view["stale"], k.stale);
    if (k.stale) {
      EXPECT_EQ(view["stale_reason"],
                "The pack BOM changed after this sheet was generated — recalculate to refresh the "
                "material lines.");
    } else {
      EXPECT_EQ(view["stale_reason"], nullptr);
    }
  }
}

TEST(Staleness, ASheetStaysWithItsFrozenVersionWhenANewOneChangesTheBom) {
  CostingWorkspace ws;
  int64_t style = ws.style("PJ-02");
  int64_t pack = ws.pack(style);
  int64_t v1 = ws.version(pack, 1);
  ws.bom(v1, {"F-01", "fabric", "Shell", "", 1.25, "m", 4, 350});
  auto first = ws.create(style, Json{{"currency", "BDT"}, {"version_id", v1}});
  ASSERT_EQ(first.status, 201);
  // The request named only the version; the pack on the sheet comes from it.
  EXPECT_EQ(first.body["tech_pack_id"], pack);
  EXPECT_EQ(first.body["total_cost_per_pc_minor"], 455);

  // v2 is frozen from a copy of v1 with the fabric's cost raised.
  int64_t v2 = ws.version(pack, 2);
  ws.bom(v2, {"F-01", "fabric", "Shell", "", 1.25, "m", 4, 400});
  auto sheet1 = ws.sheet_call("GET", first.body["id"]);
  // The new version has BOM rows of its own, and the sheet is compared with those of v1, which
  // have not changed.
  EXPECT_EQ(sheet1.body["stale"], false);
  EXPECT_EQ(sheet1.body["source_bom_hash"], first.body["source_bom_hash"]);
  auto second = ws.create(style, Json{{"currency", "BDT"}, {"version_id", v2}});
  EXPECT_EQ(second.body["sheet_no"], 2);
  // 1.25 x 1.04 x 400 = 520, against 455 at the old cost of 350; without overhead the total is the
  // direct cost.
  EXPECT_EQ(second.body["total_cost_per_pc_minor"], 520);
  EXPECT_NE(second.body["source_bom_hash"], first.body["source_bom_hash"]);
  auto summary = ws.call("GET", "/api/v1/styles/" + std::to_string(style) + "/cost-summary");
  EXPECT_EQ(summary.body["stale_drafts"], 0);

  // Should the source rows themselves change, the draft goes stale until recalculated.
  ws.db().execute("UPDATE tech_pack_bom_lines SET unit_cost_minor = 360 WHERE version_id = ?1", v1);
  sheet1 = ws.sheet_call("GET", first.body["id"]);
  EXPECT_EQ(sheet1.body["stale"], true);
  summary = ws.call("GET", "/api/v1/styles/" + std::to_string(style) + "/cost-summary");
  // Only the first sheet counts: the update was limited to the rows of v1, and the second sheet
  // rests on v2.
  EXPECT_EQ(summary.body["stale_drafts"], 1);
  auto done = ws.sheet_call("POST", first.body["id"], "/calculate");
  EXPECT_EQ(done.body["stale"], false);
  // The calculation takes the new cost and hash together: 1.25 x 1.04 x 360 = 468, and the sheet
  // is fresh again.
  EXPECT_EQ(done.body["total_cost_per_pc_minor"], 468);
}

}  // namespace
}  // namespace loomaris
