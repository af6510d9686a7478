/*
 * Drives section saves for the test suites and reads back what they leave behind. A save passes
 * through the router as a PUT, and its reply is boiled down to one line of text. The database is
 * then read by a separate sqlite3 process, so the checks see what is stored in the file and not
 * what the program reports. `expect_refused` joins the two: it dumps the tables, sends bad saves
 * and requires the dump to stay the same.
 */
#include "lab/section_fixture.hpp"

#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"
#include "text/number_text.hpp"

namespace loomaris::testing {

SectionBench::SectionBench() {
  pack_ = insert_pack(db());
  // Called for its effect: it gives the new pack its first working version, which `version()` and
  // `seal()` rely on.
  lab::load_pack_with_current_version(db(), pack_);
}

// Read afresh on each call, because the pack's pointer can move to another version.
int64_t SectionBench::version() {
  return db().query_int64("SELECT current_version_id FROM tech_packs WHERE id = ?1", pack_);
}

ApiReply SectionBench::put(std::string_view section, std::string_view body,
                           std::optional<int64_t> pack) {
  std::optional<Json> value;
  if (!body.empty()) value = json::parse_strict(body);
  return ws_.call(
      "PUT",
      "/api/v1/tech-packs/" + text::int_to_text(pack.value_or(pack_)) + "/" + std::string(section),
      std::move(value));
}

std::string SectionBench::outcome(std::string_view section, std::string_view body,
                                  std::optional<int64_t> pack) {
  ApiReply reply = put(section, body, pack);
  if (reply.status == 200) return "ok";
  return text::uint_to_text(reply.status) + " " + error_code(reply) + ": " + error_message(reply);
}

std::string SectionBench::shell(const std::string& sql) {
  return run_command("sqlite3 -quote " + shell_quote((ws_.dir() / "loomaris.db").string()) + " " +
                     shell_quote(sql) + " 2>&1");
}

std::string SectionBench::state() {
  std::string sql;
  for (const char* table :
       {"tech_pack_colourways", "tech_pack_poms", "tech_pack_pom_values", "tech_pack_bom_lines",
        "tech_pack_construction_ops", "tech_pack_callouts", "tech_pack_callout_bom_lines",
        "tech_pack_artwork_placements", "tech_pack_version_details", "tech_pack_qc_checkpoints",
        "tech_pack_lab_tests", "tech_pack_sample_schedule", "cost_lines", "tech_pack_versions",
        "tech_pack_revisions"}) {
    // The table name is printed before its rows so that a difference can be placed, and the fixed
    // row order keeps two dumps comparable.
    sql += std::string("SELECT '") + table + "'; SELECT * FROM " + table + " ORDER BY rowid;";
  }
  return shell(sql);
}

std::string SectionBench::seal() {
  return shell("SELECT snapshot_hash FROM tech_pack_versions WHERE id = " +
               text::int_to_text(version()));
}

std::string SectionBench::revisions() {
  return shell("SELECT event_type, note, field_summary_json FROM tech_pack_revisions ORDER BY id");
}

void expect_refused(SectionBench& bench, std::string_view section,
                    std::initializer_list<RefusedSave> cases) {
  // Taken once for the whole list, so a change that one case lets through also fails the cases
  // after it.
  const std::string before = bench.state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bench.outcome(section, c.body), c.outcome);
    EXPECT_EQ(bench.state(), before);
  }
}

}  // namespace loomaris::testing
