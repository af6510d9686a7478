// The writers' refusals, per section in the order their tests run: each
// refused save answers its message and changes nothing.
#include <gtest/gtest.h>

#include "lab/section_fixture.hpp"

namespace loomaris {
namespace {

using testing::expect_refused;

// Start of the answers given by the writers' own checks. A missing asset or vendor answers 404
// instead, and a number that cannot be read has a shorter 400 text, so those cases spell out the
// whole answer.
const std::string kValidation = "400 validation: validation error: ";

// A pack whose working version holds a BOM line F-01 and an operation 10, and
// a frozen version 0 with a line and an operation of its own.
struct Refusals : ::testing::Test {
  testing::SectionBench bench;
  // Row ids, filled by SetUp. The frozen rows share the code F-01 and the number 10 with the
  // working ones, so refusing a frozen id shows that the row's version is compared, not just
  // whether the row exists.
  int64_t line = 0;
  int64_t frozen_line = 0;
  int64_t operation = 0;
  int64_t frozen_operation = 0;

  void SetUp() override {
    auto& db = bench.db();
    int64_t frozen = testing::insert_version(db, bench.pack(), 0, true);
    db.execute(
        "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component) VALUES "
        "(?1, 'F-01', 'fabric', 'Twill')",
        frozen);
    // Must be read before the next insert, which replaces the value.
    frozen_line = db.last_insert_rowid();
    db.execute(
        "INSERT INTO tech_pack_construction_ops (version_id, op_no, operation) VALUES (?1, 10, "
        "'Sew')",
        frozen);
    frozen_operation = db.last_insert_rowid();
    EXPECT_EQ(
        bench.outcome(
            "bom", R"({"bom":[{"line_code":"F-01","group_name":"fabric","component":"Twill"}]})"),
        "ok");
    line =
        db.query_int64("SELECT id FROM tech_pack_bom_lines WHERE version_id = ?1", bench.version());
    EXPECT_EQ(bench.outcome("construction", R"({"construction":[{"op_no":10,"operation":"Sew"}]})"),
              "ok");
    operation = db.query_int64("SELECT id FROM tech_pack_construction_ops WHERE version_id = ?1",
                               bench.version());
    // Vendor 5 and asset 3 are the references that resolve. Tests send them ahead of the missing
    // ids 6 and 99, so a good first entry must not hide a bad second one.
    db.exec("INSERT INTO vendors (id, name) VALUES (5, 'Mill')");
    db.exec("INSERT INTO assets (id, kind, path) VALUES (3, 'image', 'board/a.png')");
  }
};

TEST_F(Refusals, Colourways) {
  const std::string states =
      "lab-dip status must be one of not_submitted, submitted, approved, rejected, not_required, "
      "got ";
  // Each case is a label, a body and the exact answer. Colourways are checked one after the other,
  // and within one the name comes before the lab dips, and dip A before dip C. So a bad status on
  // the first colourway is answered before a blank name on the second. An empty status is refused
  // as a value, not taken as left out. The refused value is quoted with its escapes, so a quote, a
  // backslash and a newline come back as they were sent.
  expect_refused(
      bench, "colourways",
      {
          {"a blank name", R"({"colourways":[{"name":" \t "}]})",
           kValidation + "every colourway needs a name"},
          {"lab dip A in capitals",
           R"({"colourways":[{"name":"Navy","lab_dip_a_status":"Approved"}]})",
           kValidation + states + "\"Approved\""},
          {"lab dip B quoted with its escapes",
           R"({"colourways":[{"name":"Navy","lab_dip_b_status":"a\"b\\c\n"}]})",
           kValidation + states + R"("a\"b\\c\n")"},
          {"lab dip C", R"({"colourways":[{"name":"Navy","lab_dip_c_status":""}]})",
           kValidation + states + "\"\""},
          {"A before C",
           R"({"colourways":[{"name":"N","lab_dip_a_status":"a","lab_dip_c_status":"c"}]})",
           kValidation + states + "\"a\""},
          {"the name before the lab dips", R"({"colourways":[{"name":"","lab_dip_a_status":"x"}]})",
           kValidation + "every colourway needs a name"},
          {"the first bad colourway is the one answered",
           R"({"colourways":[{"name":"N","lab_dip_a_status":"x"},{"name":""}]})",
           kValidation + states + "\"x\""},
          {"a swatch that names no stored file",
           R"({"colourways":[{"name":"Navy","swatch_asset_id":3},{"name":"Sand","swatch_asset_id":99}]})",
           "404 not_found: asset not found: id 99"},
      });
}

TEST_F(Refusals, Artwork) {
  // The second body is wrong twice, and the technique is answered, not the motif. The third starts
  // with an entry that is fine, so its refusal must leave nothing of that first entry behind.
  expect_refused(
      bench, "artwork",
      {
          {"a blank technique", R"({"artwork":[{"technique":" "}]})",
           kValidation + "every artwork entry needs a technique (or \"none\")"},
          {"the technique before the motif",
           R"({"artwork":[{"technique":"","motif_asset_id":99}]})",
           kValidation + "every artwork entry needs a technique (or \"none\")"},
          {"a motif that names no stored file",
           R"({"artwork":[{"technique":"print","motif_asset_id":3},{"technique":"print","motif_asset_id":99}]})",
           "404 not_found: asset not found: id 99"},
      });
}

TEST_F(Refusals, Construction) {
  const std::string frozen = std::to_string(frozen_line);
  // Within one operation the description is checked before the repeated number: the third body
  // breaks both rules at its second entry. A negative number is no fault in itself, as -2 is
  // refused only for its repeat. A thread line of another version and one that does not exist get
  // the same words.
  expect_refused(
      bench, "construction",
      {
          {"a blank operation", R"({"construction":[{"op_no":3,"operation":"   "}]})",
           kValidation + "construction operation 3 needs a description"},
          {"a repeated number",
           R"({"construction":[{"op_no":-2,"operation":"a"},{"op_no":-2,"operation":"b"}]})",
           kValidation + "duplicate construction operation number -2 in one save"},
          {"the description before the repeat",
           R"({"construction":[{"op_no":2,"operation":"a"},{"op_no":2,"operation":""}]})",
           kValidation + "construction operation 2 needs a description"},
          {"a thread line of the frozen version",
           "{\"construction\":[{\"op_no\":1,\"operation\":\"a\"},{\"op_no\":2,\"operation\":\"b\"},"
           "{\"op_no\":3,\"operation\":\"c\",\"thread_bom_line_id\":" +
               frozen + "}]}",
           kValidation + "BOM line " + frozen + " does not belong to this pack version"},
          {"a thread line that does not exist",
           R"({"construction":[{"op_no":1,"operation":"a","thread_bom_line_id":999}]})",
           kValidation + "BOM line 999 does not belong to this pack version"},
      });
}

TEST_F(Refusals, Callouts) {
  // Code, view and feature are valid here, so a refusal can only come from the members passed in.
  auto one = [](const std::string& members) {
    return "{\"callouts\":[{\"callout_code\":\"C1\",\"view\":\"front\",\"feature\":\"Collar\"," +
           members + "}]}";
  };
  const std::string line_id = std::to_string(line);
  // Where a body has several faults, the code wins over the view, a repeated code over a wrong
  // view, and a missing image over a wrong operation. Views compare exactly, so both a capital and
  // a trailing blank fail, while a feature of just a newline counts as blank. The frozen BOM line
  // stands second in its list, behind a good one, so the check must go past the first id.
  expect_refused(
      bench, "callouts",
      {
          {"a blank code", R"({"callouts":[{"callout_code":" ","view":"side","feature":""}]})",
           kValidation + "every callout needs a code"},
          {"a repeated code before a wrong view",
           R"({"callouts":[{"callout_code":"C1","view":"front","feature":"a"},{"callout_code":"C1","view":"Front","feature":"b"}]})",
           kValidation + "duplicate callout code C1 in one save"},
          {"a view in capitals",
           R"({"callouts":[{"callout_code":"C1","view":"Front","feature":"a"}]})",
           kValidation + "callout C1 view must be front, back or detail"},
          {"a view with a blank after it",
           R"({"callouts":[{"callout_code":"C1","view":"back ","feature":"a"}]})",
           kValidation + "callout C1 view must be front, back or detail"},
          {"a blank feature",
           R"({"callouts":[{"callout_code":"C1","view":"detail","feature":"\n"}]})",
           kValidation + "callout C1 needs a feature description"},
          {"an image that names no stored file", one("\"asset_id\":99,\"construction_op_id\":999"),
           "404 not_found: asset not found: id 99"},
          {"an operation of the frozen version",
           one("\"construction_op_id\":" + std::to_string(frozen_operation)),
           kValidation + "construction operation " + std::to_string(frozen_operation) +
               " does not belong to this pack version"},
          {"a BOM line of the frozen version",
           one("\"bom_line_ids\":[" + line_id + "," + std::to_string(frozen_line) + "]"),
           kValidation + "BOM line " + std::to_string(frozen_line) +
               " does not belong to this pack version"},
          {"a BOM line named twice", one("\"bom_line_ids\":[" + line_id + "," + line_id + "]"),
           kValidation + "callout C1 names BOM line " + line_id + " twice"},
      });
}

TEST_F(Refusals, Poms) {
  // The last argument goes in before the closing brace, so it must start with a comma unless it is
  // empty.
  auto pom = [](const char* code, const char* name, const char* more = "") {
    return std::string("{\"code\":\"") + code + "\",\"name\":\"" + name + "\"" + more + "}";
  };
  auto list = [](std::initializer_list<std::string> poms) {
    std::string out = "{\"poms\":[";
    // The last character decides the comma: right after the opening text it is [, so none is
    // added; later it is the } of the POM before.
    for (const auto& p : poms) out += (out.back() == '[' ? "" : ",") + p;
    return out + "]}";
  };
  // Sizes are checked in byte order, not in the order sent. XXL, M, XL are read as M, XL, XXL; M
  // is in the size set, so XL is answered. M also comes before S, so POM B is refused for 17
  // against 17¼, which is 17.25, and not for 16 against 16 1/2. The size set is tested for the
  // whole POM before its display forms: a bad form on M still gets the answer about XL.
  expect_refused(
      bench, "poms",
      {
          {"a blank code", list({pom("   ", "")}), kValidation + "every POM needs a code"},
          {"a blank name", list({pom("A", " ")}), kValidation + "POM A needs a name"},
          {"the name before the repeat", list({pom("A", "Chest"), pom("A", "")}),
           kValidation + "POM A needs a name"},
          {"a repeated code", list({pom("A", "Chest"), pom("A ", "Waist"), pom("A", "Hip")}),
           kValidation + "duplicate POM code A in one save"},
          {"a negative tolerance before a later blank code",
           list({pom("A", "Chest", ",\"tolerance_value\":-0.5"), pom("", "")}),
           kValidation + "POM A tolerance must not be negative"},
          {"a size outside the size set, the first in byte order",
           list({pom("A", "Chest", ",\"values\":{\"XXL\":1,\"M\":2,\"XL\":3}")}),
           kValidation + "POM A has a value for size XL, which is not in the pack's size set"},
          {"sizes compare with their case", list({pom("A", "Chest", ",\"values\":{\"m\":1}")}),
           kValidation + "POM A has a value for size m, which is not in the pack's size set"},
          {"a display form that is no measurement",
           list({pom("A", "Chest",
                     ",\"values\":{\"M\":{\"value\":16.5,\"display_value\":\"16 1/2x\"}}")}),
           kValidation + "POM A size M must be a number such as 16.5 or 16 1/2, got \"16 1/2x\""},
          {"a display form typed over another number, the first size in byte order",
           list({pom("A", "Chest", ""),
                 pom("B", "Waist",
                     ",\"values\":{\"S\":{\"value\":16,\"display_value\":\"16 1/2\"},"
                     "\"M\":{\"value\":17,\"display_value\":\"17¼\"}}")}),
           kValidation + "POM B size M is 17, but its display form \"17¼\" reads 17.25"},
          {"the size set test before the display forms",
           list({pom("A", "Chest",
                     ",\"values\":{\"M\":{\"value\":1,\"display_value\":\"x\"},\"XL\":2}")}),
           kValidation + "POM A has a value for size XL, which is not in the pack's size set"},
      });
  // With no size set every label passes.
  bench.db().execute("UPDATE tech_packs SET size_set_json = '[]' WHERE id = ?1", bench.pack());
  // XL was refused above, so this shows that an empty list turns the size check off instead of
  // refusing every size. It runs last because the cases above need the pack's size set.
  EXPECT_EQ(bench.outcome("poms", list({pom("A", "Chest", ",\"values\":{\"XL\":1}")})), "ok");
}

TEST_F(Refusals, Bom) {
  // Code, group and component are filled in, so only the added member can be at fault.
  auto line_with = [](const std::string& members) {
    return "{\"bom\":[{\"line_code\":\"T-01\",\"group_name\":\"trim\",\"component\":\"Button\"," +
           members + "}]}";
  };
  // This colourway does exist, but in version 0, so its refusal below rests on the version alone.
  bench.db().execute(
      "INSERT INTO tech_pack_colourways (version_id, name) SELECT id, 'Old' FROM "
      "tech_pack_versions WHERE version_no = 0");
  const std::string old_colourway = std::to_string(bench.db().last_insert_rowid());
  // The first fault ends the check: a blank code wins over a bad status, a blank group over a bad
  // colour mode, and a repeated code is answered before the blank code on the third line is
  // reached. An empty colour mode is refused, although a line may leave the member out, as the one
  // in SetUp does. In the last body vendor 5 resolves, so the answer names 6.
  expect_refused(
      bench, "bom",
      {
          {"a blank code before a bad status",
           R"({"bom":[{"line_code":"  ","group_name":"g","component":"c","approval_status":"x"}]})",
           kValidation + "every BOM line needs a line code"},
          {"a repeated code, the lines after it unread",
           R"({"bom":[{"line_code":"F-01","group_name":"g","component":"c"},{"line_code":"F-01","group_name":"g","component":"c"},{"line_code":"","group_name":"g","component":"c"}]})",
           kValidation + "duplicate BOM line code F-01 in one save"},
          {"a blank group before a bad colour mode",
           R"({"bom":[{"line_code":"F-01","group_name":" ","component":"c","colour_mode":"x"}]})",
           kValidation + "BOM line F-01 needs a group and a component"},
          {"a blank component", R"({"bom":[{"line_code":"F-01","group_name":"g","component":""}]})",
           kValidation + "BOM line F-01 needs a group and a component"},
          {"a colour mode in capitals", line_with("\"colour_mode\":\"Fixed_Shade\""),
           kValidation + "BOM line T-01 colour_mode must be one of matched_to_body, per_colourway, "
                         "fixed_shade, natural_clear"},
          {"an empty colour mode", line_with("\"colour_mode\":\"\""),
           kValidation + "BOM line T-01 colour_mode must be one of matched_to_body, per_colourway, "
                         "fixed_shade, natural_clear"},
          {"an approval status in capitals", line_with("\"approval_status\":\"Approved\""),
           kValidation + "BOM line T-01 approval_status must be one of approved, pending, custom"},
          {"a colourway of another version", line_with("\"colourway_id\":" + old_colourway),
           kValidation + "colourway " + old_colourway + " does not belong to this pack version"},
          {"a vendor that does not exist, after a good line",
           R"({"bom":[{"line_code":"A","group_name":"g","component":"c","vendor_id":5},{"line_code":"B","group_name":"g","component":"c","vendor_id":6}]})",
           "404 not_found: vendor not found: id 6"},
      });
}

TEST_F(Refusals, DetailsQcAndSchedule) {
  // The mode compares with its case, and an empty string is a value like any other, not a way to
  // leave the mode unset.
  expect_refused(bench, "details",
                 {
                     {"export in capitals", R"({"compliance_mode":"Export"})",
                      kValidation + "compliance_mode must be one of export, local, none"},
                     {"an empty mode", R"({"compliance_mode":""})",
                      kValidation + "compliance_mode must be one of export, local, none"},
                 });
  const std::string statuses = "result_status must be one of not_tested, pass, fail, not_required";
  // The first body has faults in both lists, and the checkpoint is answered, not the lab test.
  // Within a lab test the status is checked before the name, so a name of two blanks shows up in
  // the message: one space, the two of the name and one more make four before result_status. The
  // status is not trimmed, so a leading blank fails. The last body leaves the status out and is
  // refused only for its blank requirement.
  expect_refused(
      bench, "qc",
      {
          {"a checkpoint before any lab test",
           R"({"checkpoints":[{"stage":"final","checkpoint":"ok"},{"stage":" ","checkpoint":"x"}],"lab_tests":[{"test_name":"","requirement":"","result_status":"done"}]})",
           kValidation + "every QC checkpoint needs a stage and a description"},
          {"a blank checkpoint", R"({"checkpoints":[{"stage":"inline","checkpoint":""}]})",
           kValidation + "every QC checkpoint needs a stage and a description"},
          {"a status with a capital",
           R"({"lab_tests":[{"test_name":"pH","requirement":"4-7","result_status":"Pass"}]})",
           kValidation + "lab test pH " + statuses},
          {"a status with a blank",
           R"({"lab_tests":[{"test_name":"pH","requirement":"4-7","result_status":" pass"}]})",
           kValidation + "lab test pH " + statuses},
          {"the status before a blank name, which the message shows",
           R"({"lab_tests":[{"test_name":"  ","requirement":"","result_status":"done"}]})",
           kValidation + "lab test    " + statuses},
          {"a blank name",
           R"({"lab_tests":[{"test_name":"  ","requirement":"x","result_status":"pass"}]})",
           kValidation + "every lab test needs a name and a requirement"},
          {"a blank requirement", R"({"lab_tests":[{"test_name":"pH","requirement":""}]})",
           kValidation + "every lab test needs a name and a requirement"},
      });
  expect_refused(
      bench, "schedule",
      {
          {"a blank milestone", R"({"schedule":[{"milestone":"Proto"},{"milestone":" \u3000 "}]})",
           kValidation + "every schedule entry needs a milestone name"},
      });
}

// The whole-number members the Lab's inputs fill: a whole number beyond 64
// bits either way (JSON reads 10^20 as a float, 2^63 as an unsigned) is
// refused naming the section and the number, with nothing written, never
// read as no value.
TEST_F(Refusals, WholeNumbersBeyond64Bits) {
  // The lambdas capture nothing, so they fit a plain function pointer. Each splices the value in
  // as raw text, so the JSON reader meets the digits exactly as typed.
  const struct {
    const char* section;
    const char* member;
    std::string (*body)(const std::string& value);
  } members[] = {
      {"details", "pcs_per_carton",
       [](const std::string& v) { return "{\"pcs_per_carton\":" + v + "}"; }},
      {"details", "measurement_audit_min_pcs",
       [](const std::string& v) { return "{\"measurement_audit_min_pcs\":" + v + "}"; }},
      {"artwork", "colour_count",
       [](const std::string& v) {
         // The technique is there for the save that must succeed: without it the entry would be
         // refused whatever its number.
         return "{\"artwork\":[{\"technique\":\"print\",\"colour_count\":" + v + "}]}";
       }},
      {"artwork", "stitch_count_est",
       [](const std::string& v) {
         return "{\"artwork\":[{\"technique\":\"embroidery\",\"stitch_count_est\":" + v + "}]}";
       }},
      {"construction", "op_no",
       [](const std::string& v) {
         return "{\"construction\":[{\"op_no\":" + v + ",\"operation\":\"Sew\"}]}";
       }},
  };
  // 2^63 is one more than the largest signed value but fits an unsigned one, so the message still
  // calls it an integer. One below the smallest signed value fits neither, so it is read as a
  // float and shown rounded, as -9.223372036854776e18. The last number is typed as a float from
  // the start.
  const struct {
    const char* typed;
    const char* words;
  } numbers[] = {
      {"100000000000000000000", "invalid type: floating point `1e20`, expected i64"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"-9223372036854775809",
       "invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {"1.8446744073709552e19",
       "invalid type: floating point `1.8446744073709552e19`, expected i64"},
  };
  for (const auto& m : members) {
    // The answer names the section but not the member, so this trace tells apart the two members
    // of details and of artwork.
    SCOPED_TRACE(m.member);
    for (const auto& n : numbers) {
      expect_refused(bench, m.section,
                     {{n.typed, m.body(n.typed),
                       std::string("400 validation: invalid ") + m.section + ": " + n.words}});
    }
    // The member is read at all: the largest whole number is kept as sent.
    EXPECT_EQ(bench.outcome(m.section, m.body("9223372036854775807")), "ok");
  }
  // An earlier save lasts differently per section. Details kept pcs_per_carton when a later body
  // sent only measurement_audit_min_pcs, so both columns are filled. In artwork the second body
  // left out colour_count, so the single row has NULL there. Construction holds just the operation
  // sent, and the 10 from SetUp is gone. The version filter is needed because the frozen version
  // still has its own operation 10.
  EXPECT_EQ(
      bench.shell("SELECT pcs_per_carton, measurement_audit_min_pcs FROM "
                  "tech_pack_version_details WHERE version_id = " +
                  std::to_string(bench.version()) +
                  "; SELECT colour_count, stitch_count_est FROM tech_pack_artwork_placements; "
                  "SELECT op_no FROM tech_pack_construction_ops WHERE version_id = " +
                  std::to_string(bench.version())),
      "9223372036854775807,9223372036854775807\nNULL,9223372036854775807\n"
      "9223372036854775807\n");
}

}  // namespace
}  // namespace loomaris
