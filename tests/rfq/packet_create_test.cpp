// Composing a packet: the checks in their order, the number, the grid, the
// currency default, the packet hash and the 'created' event.
#include <gtest/gtest.h>

#include <fstream>

#include "base/digest.hpp"
#include "rfq/packet_rules.hpp"
#include "rfq_fixture.hpp"

namespace loomaris {
namespace {

using testing::RfqWorkspace;

// Holds no quantities, total or currency, so a test that adds nothing gets the default for each of
// them.
Json body(int64_t version, const char* type = "bulk") {
  return Json{{"version_id", version}, {"packet_type", type}, {"actor_id", 2}};
}

TEST(RfqPacketCreate, APacketWithTheDefaultGridItsNumberHashAndEvent) {
  RfqWorkspace ws;
  int64_t v = ws.version(testing::two_colourway_snapshot());
  Json b = body(v);
  b["terms"] = "FOB Chattogram";
  b["currency"] = "BDT";
  // 101 does not divide evenly. Each colourway has the ratios 2, 3, 3, 2, which makes 20 for both:
  // a ratio of 3 gives 15.15 and a ratio of 2 gives 10.1. Rounded down, the eight rows make 100,
  // and the one piece left goes to Navy M, which becomes 16.
  b["quantity_total"] = 101;
  auto reply = ws.create(b);
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const Json& view = reply.body;
  EXPECT_EQ(view["packet_no"], "PJ-01-RFQ-1");
  EXPECT_EQ(view["status"], "draft");
  EXPECT_EQ(view["quantity_total"], 101);
  EXPECT_EQ(view["created_by_user_id"], 2);
  EXPECT_EQ(view["quantities"].size(), 8u);
  EXPECT_EQ(view["quantities"][1]["quantity"], 16);
  EXPECT_EQ(view["quantities"][1]["colourway_name"], "Navy");
  EXPECT_EQ(view["version_label"], "v1");
  ASSERT_EQ(view["events"].size(), 1u);
  EXPECT_EQ(view["events"][0]["event_type"], "created");
  EXPECT_EQ(view["events"][0]["status"], "draft");
  EXPECT_EQ(view["events"][0]["actor_id"], 2);
  // Compared as parsed JSON, so the order of keys in the literal does not matter.
  EXPECT_EQ(view["events"][0]["detail"],
            Json::parse(R"({"cost_sheet_id":null,"packet_no":"PJ-01-RFQ-1","packet_type":"bulk",)"
                        R"("quantity_total":101,"version_id":1})"));

  // The hash is the SHA-256 of the canonical document, checked with sha256sum.
  std::string seal = ws.text("SELECT snapshot_hash FROM tech_pack_versions WHERE id = 1");
  // Keys are in alphabetical order and absent values are written as null. Rows are sorted by
  // colourway id and then by size as text, so L, M, S, XL. The version's own snapshot_hash is part
  // of the text, which ties the packet to that pack content.
  std::string canonical =
      R"({"cost_sheet_id":null,"currency":"BDT","format":"loomaris-rfq-packet","notes":null,)"
      R"("pack_snapshot_hash":")" +
      seal +
      R"(","packet_type":"bulk","quantities":[)"
      R"({"colourway_id":5,"quantity":15,"ratio":3,"size_label":"L"},)"
      R"({"colourway_id":5,"quantity":16,"ratio":3,"size_label":"M"},)"
      R"({"colourway_id":5,"quantity":10,"ratio":2,"size_label":"S"},)"
      R"({"colourway_id":5,"quantity":10,"ratio":2,"size_label":"XL"},)"
      R"({"colourway_id":7,"quantity":15,"ratio":3,"size_label":"L"},)"
      R"({"colourway_id":7,"quantity":15,"ratio":3,"size_label":"M"},)"
      R"({"colourway_id":7,"quantity":10,"ratio":2,"size_label":"S"},)"
      R"({"colourway_id":7,"quantity":10,"ratio":2,"size_label":"XL"}],)"
      R"("response_due_date":null,"terms":"FOB Chattogram"})";
  auto file = ws.dir() / "hashed.json";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // sha256sum reads it. Binary mode and no final newline keep the bytes equal to the string.
  std::ofstream(file, std::ios::binary) << canonical;
  std::string outside = testing::run_command("sha256sum " + testing::shell_quote(file.string()));
  EXPECT_EQ(view["snapshot_hash"], outside.substr(0, 64));
  // Rebuilt from the stored packet, the hash must agree with the one given at creation.
  EXPECT_EQ(rfq::stored_rfq_packet_hash(ws.db(), *rfq::load_rfq_packet(ws.db(), 1), seal),
            view["snapshot_hash"]);

  // The number counts every packet of the workspace, whatever the style.
  ws.db().exec(
      "INSERT INTO styles (id, season_id, code, name) VALUES (2, 1, 'KU-02', 'Kurta');"
      "INSERT INTO tech_packs (id, style_id) VALUES (2, 2);");
  int64_t v2 = ws.version(testing::two_colourway_snapshot(), "Approved for Bulk", 2);
  auto second = ws.create(body(v2), 2);
  ASSERT_EQ(second.status, 201);
  EXPECT_EQ(second.body["packet_no"], "KU-02-RFQ-2");
  // Without a total, the total is the sum of the ratios: 2 × (2 + 3 + 3 + 2) = 20. With neither a
  // currency nor a cost sheet the currency stays null.
  EXPECT_EQ(second.body["quantity_total"], 20);
  EXPECT_EQ(second.body["currency"], nullptr);
}

TEST(RfqPacketCreate, TheHashIgnoresRowOrderAndSeesNotesBecomeEmpty) {
  // The values go by position, so they must follow the member order of PacketHashInput. notes
  // starts as null.
  rfq::PacketHashInput in{std::string(64, 'a'), "sample", std::nullopt, std::nullopt,
                          std::nullopt,         "BDT",    std::nullopt};
  std::vector<rfq::QuantityRow> a{{5, "M", 3, 1}, {7, "S", 2, 2}};
  std::vector<rfq::QuantityRow> b{{7, "S", 2, 2}, {5, "M", 3, 1}};
  EXPECT_EQ(rfq::rfq_packet_hash(in, a), rfq::rfq_packet_hash(in, b));
  std::string before = rfq::rfq_packet_hash(in, a);
  in.notes = "";
  // An empty note is not the same as no note: the hashed text has "" where it had null.
  EXPECT_NE(rfq::rfq_packet_hash(in, a), before);
  EXPECT_EQ(rfq::rfq_packet_hash(in, a), sha256_hex(rfq::rfq_packet_hash_text(in, a)));
  EXPECT_NE(rfq::rfq_packet_hash_text(in, a).find(R"("notes":"",)"), std::string::npos);
}

TEST(RfqPacketCreate, EachRefusalAnswersBeforeAnythingIsWritten) {
  RfqWorkspace ws;
  Json snap = testing::two_colourway_snapshot();
  // The order of these versions is fixed by the expected texts: draft is v2, proto v3, working v4,
  // and other_pack below has id 6.
  int64_t bulk = ws.version(snap);
  int64_t draft = ws.version(snap, "Draft");
  int64_t proto = ws.version(snap, "Issued for Proto");
  int64_t working = ws.version(snap, "Approved for Bulk", 1, false);
  int64_t damaged = ws.version(snap);
  // Changes the content after the freeze without renewing the stored hash, which is what the
  // fingerprint check must notice.
  ws.db().execute("UPDATE tech_pack_versions SET snapshot_json = '{\"size_set\":[]}' WHERE id = ?1",
                  damaged);
  // Sheets are numbered per style, so sheet 3 has sheet_no 2. Only this one is both approved and
  // of style 1; sheet 1 is superseded and sheet 2 belongs to style 2.
  ws.db().exec(
      "INSERT INTO styles (id, season_id, code, name) VALUES (2, 1, 'KU-02', 'Kurta');"
      "INSERT INTO tech_packs (id, style_id) VALUES (2, 2);"
      "INSERT INTO cost_sheets (id, style_id, sheet_no, status, currency) VALUES "
      "(1, 1, 1, 'superseded', 'BDT'), (2, 2, 1, 'approved', 'BDT'), (3, 1, 2, 'approved', 'BDT')");
  int64_t other_pack = ws.version(snap, "Approved for Bulk", 2);

  // Takes the body by value, so calls can be nested and the original stays unchanged.
  auto with = [&](Json b, const char* key, Json value) {
    b[key] = std::move(value);
    return b;
  };
  // A version_id of 1.0 is refused because it must be an integer, and " sample" because the type
  // is not trimmed. quantities given as null or as an empty list is an error, even with a total of
  // 50; only a missing key brings the default grid. The last case is valid but for its actor, so
  // its refusal comes from the role alone.
  struct Case {
    Json body;
    int64_t pack;
    const char* expected;
  } cases[] = {
      {Json::array(), 1, "400 validation: request body must be a JSON object"},
      {Json{{"packet_type", "bulk"}}, 1,
       "400 validation: version_id is required — compose the packet from a frozen version"},
      {with(body(bulk), "version_id", 1.0), 1,
       "400 validation: version_id is required — compose the packet from a frozen version"},
      {with(body(bulk), "packet_type", "  "), 1,
       "400 validation: missing or empty field: packet_type"},
      {with(body(bulk), "quantities", nullptr), 1,
       "400 validation: invalid quantities: invalid type: null, expected a sequence"},
      {body(bulk), 9, "404 not_found: tech pack not found: id 9"},
      {body(bulk, " sample"), 1,
       "400 validation: validation error: packet_type must be one of: sample, bulk, "
       "sample_and_bulk"},
      {body(other_pack), 1, "404 not_found: tech pack version not found: id 6"},
      {body(working), 1,
       "400 validation: validation error: v4 is still the working draft — an RFQ packet is "
       "composed from a frozen version. Freeze it first."},
      {body(draft, "sample"), 1,
       "400 validation: validation error: a sample RFQ needs a pack version issued for proto or "
       "beyond — v2 was frozen at \"Draft\". Move the pack lifecycle forward and freeze a new "
       "version first."},
      {body(proto, "sample_and_bulk"), 1,
       "400 validation: validation error: a bulk RFQ needs the pack Approved for Bulk — v3 was "
       "frozen at \"Issued for Proto\". Approve the pack for bulk and freeze a new version first."},
      {body(damaged), 1,
       "400 validation: validation error: the frozen version's saved content does not match its "
       "fingerprint — it may have been damaged. Freeze a new version before composing an RFQ "
       "packet."},
      {with(body(bulk), "cost_sheet_id", 77), 1, "404 not_found: cost sheet not found: id 77"},
      {with(body(bulk), "cost_sheet_id", 2), 1,
       "400 validation: validation error: that cost sheet belongs to a different style"},
      {with(body(bulk), "cost_sheet_id", 1), 1,
       "400 validation: validation error: cost sheet #1 is still a draft — approve it before "
       "quoting its numbers in an RFQ packet"},
      {with(with(body(bulk), "quantities", Json::array()), "quantity_total", 50), 1,
       "400 validation: validation error: the packet needs at least one quantity row"},
      {with(body(bulk), "actor_id", 4), 1,
       "403 forbidden: mitu (Merchandiser) cannot edit a tech pack — editing belongs to the CEO, "
       "Project Manager, Designer and Pattern Master"},
  };
  for (const auto& c : cases) {
    auto reply = ws.create(c.body, c.pack);
    EXPECT_EQ(std::to_string(reply.status) + " " + testing::error_code(reply) + ": " +
                  testing::error_message(reply),
              c.expected)
        << c.body.dump();
  }
  // One check after the loop is enough, since a packet or event written by any case would still be
  // there.
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_packets"), 0);
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_dispatch_events"), 0);

  // Accepted: a sample at proto; a blank currency takes the approved sheet's.
  auto sample = ws.create(body(proto, "sample"));
  // The same version was refused for sample_and_bulk above, so the packet type decides how far the
  // pack must have come.
  EXPECT_EQ(sample.status, 201);
  auto linked = ws.create(with(with(body(bulk), "cost_sheet_id", 3), "currency", " "));
  ASSERT_EQ(linked.status, 201);
  EXPECT_EQ(linked.body["currency"], "BDT");
  EXPECT_EQ(linked.body["cost_sheet"]["sheet_no"], 2);
}

}  // namespace
}  // namespace loomaris
