// What each section save stores: values as sent, defaults, sort orders, and
// the revision it records.
#include <gtest/gtest.h>

#include "lab/section_fixture.hpp"

namespace loomaris {
namespace {

// A sort order left out counts as zero and becomes the record's index in its list, counted from 0.
// Other values stay as sent, negative ones included: of the poms 5, absent and -7, only the middle
// one changes, to 1. Nothing is renumbered around given values, so the schedule's third milestone
// gets 2 although the one before it has 10. The two qc lists count separately: "u" gets 1 despite
// the three checkpoints sent with it.
TEST(SectionRows, SortOrdersGivenAsZeroTakeTheirPosition) {
  testing::SectionBench bench;
  struct Case {
    // Queries ordered by id show the rows as they were inserted; those ordered by sort_order, id
    // show how ties fall, as with "a" and "c", which both hold 3.
    const char* section;
    const char* body;
    const char* query;
    const char* stored;
  } cases[] = {
      {"colourways",
       R"({"colourways":[{"name":"a","sort_order":3},{"name":"b"},{"name":"c","sort_order":3}]})",
       "SELECT name, sort_order FROM tech_pack_colourways ORDER BY sort_order, id",
       "'b',1\n'a',3\n'c',3\n"},
      {"poms",
       R"({"poms":[{"code":"A","name":"a","sort_order":5},{"code":"B","name":"b"},{"code":"C","name":"c","sort_order":-7}]})",
       "SELECT code, sort_order FROM tech_pack_poms ORDER BY id", "'A',5\n'B',1\n'C',-7\n"},
      {"bom",
       R"({"bom":[{"line_code":"A","group_name":"g","component":"c","sort_order":2},{"line_code":"B","group_name":"g","component":"c"}]})",
       "SELECT line_code, sort_order FROM tech_pack_bom_lines ORDER BY sort_order, id",
       "'B',1\n'A',2\n"},
      {"construction",
       R"({"construction":[{"op_no":7,"operation":"a"},{"op_no":3,"operation":"b"},{"op_no":1,"operation":"c","sort_order":5}]})",
       "SELECT op_no, sort_order FROM tech_pack_construction_ops ORDER BY id", "7,0\n3,1\n1,5\n"},
      {"callouts",
       R"({"callouts":[{"callout_code":"1","view":"front","feature":"a"},{"callout_code":"2","view":"back","feature":"b"}]})",
       "SELECT callout_code, sort_order FROM tech_pack_callouts ORDER BY id", "'1',0\n'2',1\n"},
      {"qc",
       R"({"checkpoints":[{"stage":"s","checkpoint":"a"},{"stage":"s","checkpoint":"b"},{"stage":"s","checkpoint":"c"}],"lab_tests":[{"test_name":"t","requirement":"r","sort_order":4},{"test_name":"u","requirement":"r"}]})",
       "SELECT checkpoint, sort_order FROM tech_pack_qc_checkpoints ORDER BY id; SELECT "
       "test_name, sort_order FROM tech_pack_lab_tests ORDER BY id",
       "'a',0\n'b',1\n'c',2\n't',4\n'u',1\n"},
      {"schedule",
       R"({"schedule":[{"milestone":"Lab dips"},{"milestone":"Proto","sort_order":10},{"milestone":"PP"}]})",
       "SELECT milestone, sort_order FROM tech_pack_sample_schedule ORDER BY id",
       "'Lab dips',0\n'Proto',10\n'PP',2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    ASSERT_EQ(bench.outcome(c.section, c.body), "ok");
    // The qc query holds two statements, and their rows come back as one text, checkpoints first.
    EXPECT_EQ(bench.shell(c.query), c.stored);
  }
}

// Each section is saved once and read back by SQL, so that the stored form itself is compared:
// outer spaces survive, whole numbers in real columns come back as 12.0, and absent fields show as
// NULL, an empty text or a named default, depending on the column.
TEST(SectionRows, ValuesAreStoredAsSentAndAbsentOnesTakeTheirDefaults) {
  testing::SectionBench bench;
  // The second record is an array read by position. Only its first element, the name, is given,
  // and the rest take the same defaults as absent members.
  ASSERT_EQ(bench.outcome("colourways",
                          R"({"colourways":[{"name":" Navy ","is_primary":true},["Sand"]]})"),
            "ok");
  EXPECT_EQ(bench.shell("SELECT name, standard_system, hex, lab_dip_a_status, lab_dip_c_status, "
                        "is_primary, shade_tolerance FROM tech_pack_colourways ORDER BY id"),
            "' Navy ',NULL,NULL,'not_submitted','not_submitted',1,NULL\n"
            "'Sand',NULL,NULL,'not_submitted','not_submitted',0,NULL\n");

  ASSERT_EQ(
      bench.outcome(
          "artwork",
          R"({"artwork":[{"technique":"none","sort_order":2},{"technique":"print","width_value":12,"colour_count":3,"same_all_sizes":false,"sort_order":1}]})"),
      "ok");
  // Ordering by id shows that rows are inserted in body order: "none" comes first although its
  // sort_order is 2. same_all_sizes is 1 when absent, so the false sent for the print has to be
  // stored as 0 to differ from the default.
  EXPECT_EQ(bench.shell("SELECT technique, motif_name, width_value, same_all_sizes, colour_count "
                        "FROM tech_pack_artwork_placements ORDER BY id"),
            "'none',NULL,NULL,1,NULL\n'print',NULL,12.0,0,3\n");

  // A size's value may be a bare number or an object with its own display text; both forms are
  // mixed here within one record.
  ASSERT_EQ(
      bench.outcome(
          "poms",
          R"({"poms":[{"code":" A","name":"Chest","tolerance_value":0,"values":{"S":30,"M":{"value":32.5,"display_value":"32 1/2"}}},{"code":"B","name":"Hem","values":{"M":{"value":1,"display_value":""}}}]})"),
      "ok");
  // The tolerance of 0 sent for the first record is stored as 0.0, while the second one, which
  // sends none, has NULL. Zero must not be taken for absent.
  EXPECT_EQ(bench.shell("SELECT code, method, unit, graded, half_measure, tolerance_value FROM "
                        "tech_pack_poms ORDER BY id"),
            "' A','','in',1,0,0.0\n'B','','in',1,0,NULL\n");
  // The sizes of the first record were sent as S, M and are stored as M, S, in the order of their
  // keys. A bare number leaves display_value NULL, while an empty display text is kept as an empty
  // text.
  EXPECT_EQ(bench.shell("SELECT p.code, v.size_label, v.value, v.display_value FROM "
                        "tech_pack_pom_values v JOIN tech_pack_poms p ON p.id = v.pom_id ORDER BY "
                        "v.id"),
            "' A','M',32.5,'32 1/2'\n' A','S',30.0,NULL\n'B','M',1.0,''\n");

  ASSERT_EQ(
      bench.outcome(
          "bom",
          R"({"bom":[{"line_code":"F-01 ","group_name":"fabric","component":"Twill","gsm":160,"unit_cost_minor":12000}]})"),
      "ok");
  // Absent fields do not share one default: specification, placement and unit become empty texts,
  // wastage_pct 0.0 and colour_mode NULL. The cost stays the integer 12000, while gsm turns into a
  // real.
  EXPECT_EQ(bench.shell("SELECT line_code, specification, gsm, placement, unit, wastage_pct, "
                        "unit_cost_minor, approval_status, colour_mode FROM tech_pack_bom_lines"),
            "'F-01 ','',160.0,'','',0.0,12000,'pending',NULL\n");

  ASSERT_EQ(
      bench.outcome(
          "construction",
          R"({"construction":[{"op_no":1,"operation":" Join shoulders ","spi":12,"critical":true}]})"),
      "ok");
  EXPECT_EQ(bench.shell("SELECT operation, spi, critical, machine FROM tech_pack_construction_ops"),
            "' Join shoulders ',12.0,1,NULL\n");

  // Both qc lists go in one body, and each is written to its own table.
  ASSERT_EQ(
      bench.outcome(
          "qc",
          R"({"checkpoints":[{"stage":" final ","checkpoint":"Seams","critical":true}],"lab_tests":[{"test_name":"pH","requirement":"4-7"}]})"),
      "ok");
  EXPECT_EQ(
      bench.shell("SELECT stage, critical FROM tech_pack_qc_checkpoints; SELECT result_status, "
                  "method_standard FROM tech_pack_lab_tests"),
      "' final ',1\n'not_tested',NULL\n");

  // The save does not demand that planned_date be a date or that status be a known word: "pending"
  // and "late" are stored as they are. The second record, given by position, stops after the date
  // and so gets the default status "planned".
  ASSERT_EQ(
      bench.outcome(
          "schedule",
          R"({"schedule":[{"milestone":"Proto","planned_date":"pending","status":"late"},["PP","2027-03-01"]]})"),
      "ok");
  EXPECT_EQ(bench.shell("SELECT milestone, planned_date, status, owner FROM "
                        "tech_pack_sample_schedule ORDER BY id"),
            "'Proto','pending','late',NULL\n'PP','2027-03-01','planned',NULL\n");
}

// Callouts refer to bom lines by row id, so the lines have to be saved before the callouts can
// name them.
TEST(SectionRows, CalloutsStoreTheirBomLinesInAscendingOrder) {
  testing::SectionBench bench;
  ASSERT_EQ(
      bench.outcome(
          "bom",
          R"({"bom":[{"line_code":"A","group_name":"g","component":"c"},{"line_code":"B","group_name":"g","component":"c"}]})"),
      "ok");
  // The ids are read back instead of assumed, because the test has no other hold on what the
  // database assigned.
  auto ids = bench.db().query_rows("SELECT id FROM tech_pack_bom_lines ORDER BY id",
                                   [](const db::Statement& r) { return r.get_int64(0); });
  // Has to hold before the two ids are taken by index below.
  ASSERT_EQ(ids.size(), 2u);
  const std::string a = std::to_string(ids[0]), b = std::to_string(ids[1]);
  // The ids are sent as b, a, the larger one first. The codes "D-01" and "d-01" differ only in
  // case and count as two callouts, and the coordinates -3.5 and 1200 are accepted as they are.
  ASSERT_EQ(bench.outcome("callouts",
                          "{\"callouts\":[{\"callout_code\":\"D-01\",\"view\":"
                          "\"detail\",\"feature\":\"Pocket\",\"x\":-3.5,\"y\":1200,"
                          "\"bom_line_ids\":[" +
                              b + "," + a +
                              "]},{\"callout_code\":"
                              "\"d-01\",\"view\":\"back\",\"feature\":\"Yoke\"}]}"),
            "ok");
  // The second callout sent no coordinates and has NULL for both, not 0. The whole number 1200
  // comes back as a real.
  EXPECT_EQ(bench.shell("SELECT callout_code, x, y FROM tech_pack_callouts ORDER BY id"),
            "'D-01',-3.5,1200.0\n'd-01',NULL,NULL\n");
  // An inner join, so the second callout, which names no lines, does not appear.
  EXPECT_EQ(bench.shell("SELECT c.callout_code, l.bom_line_id FROM tech_pack_callout_bom_lines l "
                        "JOIN tech_pack_callouts c ON c.id = l.callout_id ORDER BY 1, 2"),
            "'D-01'," + a + "\n'D-01'," + b + "\n");
}

// Three saves run on one pack, and the same query follows each of them. A field can be sent with a
// value, left out or sent as null, and the three must stay distinct: the first writes, the second
// keeps, the third clears.
TEST(SectionRows, DetailsWriteWhatTheBodyCarriesAndKeepTheRest) {
  testing::SectionBench bench;
  ASSERT_EQ(
      bench.outcome(
          "details",
          R"({"design_intent":"Relaxed","key_features":["Raglan sleeve","Side pockets"],"care_symbols":[],"production_ratio":{"S":1,"M":2,"L":2},"pcs_per_carton":24,"aql_major":2,"compliance_mode":"none","artwork_none_confirmed":true})"),
      "ok");
  const char* query =
      "SELECT design_intent, key_features_json, care_symbols_json, production_ratio_json, "
      "pcs_per_carton, aql_major, compliance_mode, artwork_none_confirmed, notes_to_factory FROM "
      "tech_pack_version_details";
  // The lists and the ratio are stored as JSON text. The ratio was sent as S, M, L and comes back
  // as L, M, S because its members are written in the order of their keys. The field never sent,
  // notes_to_factory, is NULL.
  EXPECT_EQ(bench.shell(query),
            "'Relaxed','[\"Raglan sleeve\",\"Side pockets\"]','[]','{\"L\":2,\"M\":2,\"S\":1}',24,"
            "2.0,'none',1,NULL\n");
  // What a body leaves out keeps its stored value; a ratio of another kind is
  // stored as its text.
  ASSERT_EQ(bench.outcome("details", R"({"notes_to_factory":"Press","production_ratio":"1:2"})"),
            "ok");
  // The ratio is still written as JSON, so a plain string keeps its double quotes inside the
  // stored text. Every other column but the one sent must read as it did after the first save.
  EXPECT_EQ(bench.shell(query),
            "'Relaxed','[\"Raglan sleeve\",\"Side pockets\"]','[]','\"1:2\"',24,2.0,'none',1,"
            "'Press'\n");
  // A member sent as null clears its field.
  ASSERT_EQ(bench.outcome("details",
                          R"({"production_ratio":null,"key_features":null,"design_intent":null,)"
                          R"("artwork_none_confirmed":null,"actor_id":null})"),
            "ok");
  // What cleared means depends on the column: design_intent becomes NULL, the feature list '[]',
  // the ratio '{}' and the flag 0. The numbers and the note were not in the body and stay.
  EXPECT_EQ(bench.shell(query), "NULL,'[]','[]','{}',24,2.0,'none',0,'Press'\n");
  // Later saves change the version's one details row instead of adding another.
  EXPECT_EQ(bench.shell("SELECT count(*) FROM tech_pack_version_details"), "1\n");
}

// The origin country shows in "2 · Style Overview" and in "7 · Care &
// packaging": each section's save carries only its own fields, or the other's
// as they are stored, and neither erases what the other saved.
TEST(SectionRows, TwoSectionsThatShowTheOriginCountryKeepEachOthersValues) {
  // Has no origin_country at all. Were it sent as null here, the save would clear the country that
  // the care section stored.
  const std::string overview =
      R"({"department":"Menswear","design_intent":"Boxy","compliance_mode":"export"})";
  const std::string care = R"({"origin_country":"Bangladesh","care_text_en":"Wash cold"})";
  // The interface's way: a section's fields over the details as last read.
  const std::string over_the_details_read =
      R"({"department":"Menswear","design_intent":"Boxy","compliance_mode":"export",)"
      R"("origin_country":"Bangladesh","care_text_en":"Wash cold"})";
  // Each order is two saves of the same section key, "details". The first two send bodies with no
  // field in common, so each has to leave the other's fields alone. The last two send a second
  // body that repeats the stored fields as well.
  const struct {
    const char* name;
    std::string first;
    std::string second;
  } orders[] = {
      {"style overview, then care", overview, care},
      {"care, then style overview", care, overview},
      {"care, then style overview over the details as read", care, over_the_details_read},
      {"style overview, then care over the details as read", overview, over_the_details_read},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    // A new bench for each order, because values left by an earlier order would hide a field that
    // this one loses.
    testing::SectionBench bench;
    ASSERT_EQ(bench.outcome("details", order.first), "ok");
    ASSERT_EQ(bench.outcome("details", order.second), "ok");
    // All four orders must end in the same row, so one expected text covers them.
    EXPECT_EQ(bench.shell("SELECT origin_country, care_text_en, department, design_intent, "
                          "compliance_mode FROM tech_pack_version_details"),
              "'Bangladesh','Wash cold','Menswear','Boxy','export'\n");
  }
}

// A save adds one revision even when it stores nothing, as the empty colourways and callouts show
// with a count of 0. The count is the number of records sent; qc adds up its two lists, 1
// checkpoint and 2 lab tests, to 3.
TEST(SectionRows, EverySaveRecordsItsRevision) {
  testing::SectionBench bench;
  struct Case {
    const char* section;
    const char* body;
  } cases[] = {
      {"colourways", R"({"colourways":[]})"},
      {"poms", R"({"poms":[{"code":"A","name":"a"},{"code":"B","name":"b"}]})"},
      {"bom", R"({"bom":[{"line_code":"A","group_name":"g","component":"c"}]})"},
      {"construction", R"({"construction":[{"op_no":1,"operation":"a"}]})"},
      {"callouts", R"({"callouts":[]})"},
      {"artwork", R"({"artwork":[{"technique":"print"}]})"},
      {"details", R"({})"},
      {"qc",
       R"({"checkpoints":[{"stage":"s","checkpoint":"c"}],"lab_tests":[{"test_name":"t","requirement":"r"},{"test_name":"u","requirement":"r"}]})"},
      {"schedule", R"({"schedule":[{"milestone":"m"}]})"},
  };
  // All saves go to one bench, so the order of the table is also the order of the revisions
  // expected below. ASSERT stops at the first refusal, which would otherwise shift that list.
  for (const auto& c : cases) ASSERT_EQ(bench.outcome(c.section, c.body), "ok") << c.section;
  // The summary uses the section's display words, such as "Measurements" for poms, while the JSON
  // beside it keeps the key. Details has no list to count and records 1, even for the empty body
  // sent here.
  EXPECT_EQ(
      bench.revisions(),
      "'content_changed','Colourways updated','{\"count\":0,\"section\":\"colourways\"}'\n"
      "'content_changed','Measurements updated','{\"count\":2,\"section\":\"poms\"}'\n"
      "'content_changed','BOM updated','{\"count\":1,\"section\":\"bom\"}'\n"
      "'content_changed','Construction updated','{\"count\":1,\"section\":\"construction\"}'\n"
      "'content_changed','Callouts updated','{\"count\":0,\"section\":\"callouts\"}'\n"
      "'content_changed','Artwork updated','{\"count\":1,\"section\":\"artwork\"}'\n"
      "'content_changed','Pack details updated','{\"count\":1,\"section\":\"details\"}'\n"
      "'content_changed','QC and lab tests updated','{\"count\":3,\"section\":\"qc\"}'\n"
      "'content_changed','Sample schedule updated','{\"count\":1,\"section\":\"schedule\"}'\n");
}

}  // namespace
}  // namespace loomaris
