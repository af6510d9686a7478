// The quotation packet's PDF export through its route, on a packet composed
// from a pack frozen by the freeze route: the stored file, its asset row and
// the reply agree on the bytes; the file passes qpdf and carries the packet's
// facts; a second export supersedes the first; every refusal stores nothing;
// and an image path of the snapshot that leads out of the workspace is never
// read.
#include <gtest/gtest.h>

#include <functional>

#include "base/digest.hpp"
#include "exports/export_fixture.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/working_version.hpp"
#include "rfq/packet_pdf_rows.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

using pdf::test::count_of;
using pdf::test::quoted;
using pdf::test::run_tool;

class RfqPacketExport : public ::testing::Test {
 protected:
  db::Connection& db() { return ws.core().db; }

  // Pack 1 (style ST-1) filled, issued for proto and frozen as version 1
  // through the route, after `before_freeze` has had its say; an approved
  // cost sheet #3; packet 1 composed from it, with one recipient.
  void compose(const std::function<void()>& before_freeze = {}) {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES "
        "(1, 'nadia', 'CEO', 'x', 1), (4, 'mitu', 'Merchandiser', 'x', 0)");
    const int64_t pack = testing::insert_pack(db());
    testing::fill_version(db(), pack, lab::create_first_working_version(db(), pack));
    db().exec("UPDATE tech_packs SET status = 'Issued for Proto' WHERE id = 1");
    if (before_freeze) before_freeze();
    ASSERT_EQ(testing::freeze_pack(ws, pack), 1);
    db().exec(
        "INSERT INTO cost_sheets (id, style_id, sheet_no, status, currency, "
        "total_cost_per_pc_minor, suggested_price_minor) VALUES (1, 1, 3, 'approved', 'BDT', "
        "41250, 99000)");
    ApiReply packet = ws.call("POST", "/api/v1/tech-packs/1/rfq-packets",
                              Json{{"actor_id", 1},
                                   {"version_id", 1},
                                   {"packet_type", "sample"},
                                   {"quantity_total", 60},
                                   {"currency", "BDT"},
                                   {"cost_sheet_id", 1},
                                   {"terms", "FOB Chattogram, 30% advance"},
                                   {"notes", "Quote the lab dips separately."},
                                   {"response_due_date", "2027-02-01"}});
    ASSERT_EQ(packet.status, 201) << packet.body.dump();
    ASSERT_EQ(ws.call("POST", "/api/v1/vendors",
                      Json{{"actor_id", 1}, {"name", "Dhaka Stitch"}, {"kind", "factory"}})
                  .status,
              201);
    ApiReply added = ws.call("POST", "/api/v1/rfq-packets/1/recipients",
                             Json{{"actor_id", 1}, {"vendor_ids", Json::array({1})}});
    ASSERT_EQ(added.status, 200) << added.body.dump();
    db().exec("UPDATE rfq_recipients SET fee_minor = 125000, currency = NULL");
  }

  ApiReply export_packet(Json body = Json{{"actor_id", 1}}, const std::string& id = "1") {
    return testing::keep_exported_copy(
        ws.call("POST", "/api/v1/rfq-packets/" + id + "/exports/pdf", std::move(body)));
  }

  int64_t count(const std::string& sql) { return db().query_int64(sql); }

  testing::TestWorkspace ws;
};

TEST_F(RfqPacketExport, TheReplyTheFileAndTheAssetRowAgree) {
  compose();
  const std::string packet_hash = *db().query_opt_text("SELECT snapshot_hash FROM rfq_packets");
  const std::string version_hash =
      *db().query_opt_text("SELECT snapshot_hash FROM tech_pack_versions WHERE id = 1");
  ApiReply reply = export_packet();
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const Json& e = reply.body["export"];

  const std::filesystem::path path = e["path"].get<std::string>();
  const std::string bytes = pdf::test::read_file(path);
  EXPECT_EQ(e["sha256"], sha256_hex(bytes));
  EXPECT_EQ(e["bytes"], static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(path.parent_path(), ws.dir() / "exports");
  const std::string fingerprint = e["fingerprint"].get<std::string>();
  ASSERT_EQ(fingerprint.size(), 12u);
  EXPECT_EQ(e["file_name"], "ST-1-ST-1-RFQ-1-commercial-" + fingerprint.substr(0, 8) + ".pdf");
  EXPECT_EQ(path.filename(), e["file_name"].get<std::string>());
  EXPECT_EQ(e["packet_hash"], packet_hash);
  EXPECT_EQ(e["snapshot_hash"], version_hash);
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, Json>>{{"packet_id", 1},
                                                 {"packet_no", "ST-1-RFQ-1"},
                                                 {"pack_id", 1},
                                                 {"version_id", 1},
                                                 {"version_label", "v1"},
                                                 {"commercial", true},
                                                 {"watermarked", false},
                                                 {"supersedes_asset_id", nullptr}}) {
    EXPECT_EQ(e[key], value) << key;
  }
  EXPECT_EQ(e.size(), 16u);

  const int64_t asset = e["asset_id"].get<int64_t>();
  EXPECT_EQ(*db().query_opt_text(
                "SELECT kind || '|' || owner_type || '|' || owner_id || '|' || path || '|' || "
                "original_name || '|' || mime || '|' || bytes || '|' || sha256 FROM assets WHERE "
                "id = ?1",
                asset),
            "rfq_pdf|rfq_packet|1|exports/" + e["file_name"].get<std::string>() + "|" +
                e["file_name"].get<std::string>() + "|application/pdf|" +
                std::to_string(bytes.size()) + "|" + sha256_hex(bytes));
  // The row's path, relative to the workspace, names the written file.
  EXPECT_EQ(ws.dir() / *db().query_opt_text("SELECT path FROM assets WHERE id = ?1", asset), path);
  EXPECT_EQ(*db().query_opt_text("SELECT status || '|' || pdf_asset_id FROM rfq_packets"),
            "ready|" + std::to_string(asset));
  const Json detail = Json::parse(*db().query_opt_text(
      "SELECT detail FROM rfq_dispatch_events WHERE event_type = 'pdf_exported' AND "
      "rfq_recipient_id IS NULL AND status IS NULL AND actor_id = 1"));
  EXPECT_EQ(detail, (Json{{"actor_id", 1},
                          {"asset_id", asset},
                          {"commercial", true},
                          {"file_name", e["file_name"]},
                          {"fingerprint", fingerprint},
                          {"sha256", sha256_hex(bytes)},
                          {"supersedes_asset_id", nullptr},
                          {"watermarked", false}}));

  pdf::test::ToolRun check = run_tool("qpdf --check " + quoted(path));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(testing::pdf_info(path).find("ST-1 Panjabi \u2014 RFQ Packet ST-1-RFQ-1"),
            std::string::npos);
  const std::string text = testing::pdf_text(path, 1, 2);
  for (const std::string& value :
       {std::string("REQUEST FOR QUOTATION"),
        std::string("ST-1-RFQ-1 | Sample | response due "
                    "2027-02-01"),
        std::string("QUANTITIES, TERMS & RECIPIENTS"), std::string("Colour 0"),
        std::string("FOB Chattogram, 30% advance"), std::string("Quote the lab dips separately."),
        std::string("#3 (approved)"), std::string("412.50 BDT"), std::string("990.00 BDT"),
        std::string("Dhaka Stitch"), std::string("1,250.00"), std::string("Export " + fingerprint),
        packet_hash.substr(0, 32)}) {
    EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
  }
  // The frozen pack follows the packet's two pages.
  EXPECT_NE(testing::pdf_text(path).find("APPROVALS, LIFECYCLE & REVISIONS"), std::string::npos);
}

TEST_F(RfqPacketExport, ASecondExportSupersedesTheFirst) {
  compose();
  ApiReply first = export_packet(Json::object());
  ApiReply second = export_packet(Json{{"actor_id", 1.5}});
  ASSERT_EQ(first.status, 201) << first.body.dump();
  ASSERT_EQ(second.status, 201) << second.body.dump();
  const int64_t a = first.body["export"]["asset_id"].get<int64_t>();
  const int64_t b = second.body["export"]["asset_id"].get<int64_t>();
  EXPECT_NE(a, b);
  EXPECT_EQ(second.body["export"]["supersedes_asset_id"], a);
  EXPECT_NE(first.body["export"]["path"], second.body["export"]["path"]);
  EXPECT_EQ(count("SELECT count(*) FROM assets WHERE kind = 'rfq_pdf'"), 2);
  EXPECT_EQ(db().query_int64("SELECT pdf_asset_id FROM rfq_packets"), b);
  // Neither body names an integral actor.
  EXPECT_EQ(*db().query_opt_text(
                "SELECT group_concat(COALESCE(actor_id, 'null') || ':' || "
                "COALESCE(json_extract(detail, '$.supersedes_asset_id'), 'null'), ',') FROM "
                "rfq_dispatch_events WHERE event_type = 'pdf_exported'"),
            "null:null,null:" + std::to_string(a));
}

// The export makes the packet ready to hand off; a later export keeps the
// status that its sent recipients give it.
TEST_F(RfqPacketExport, AnExportedPacketIsHandedOffAndStaysSent) {
  compose();
  ApiReply send = ws.call("POST", "/api/v1/rfq-packets/1/send",
                          Json{{"actor_id", 1}, {"recipient_ids", Json::array({1})}});
  EXPECT_NE(testing::error_message(send).find("Export the packet PDF first"), std::string::npos);
  ASSERT_EQ(export_packet().status, 201);
  send = ws.call("POST", "/api/v1/rfq-packets/1/send",
                 Json{{"actor_id", 1}, {"recipient_ids", Json::array({1})}});
  ASSERT_EQ(send.status, 200) << send.body.dump();
  ASSERT_EQ(export_packet().status, 201);
  EXPECT_EQ(*db().query_opt_text("SELECT status FROM rfq_packets"), "sent");
  EXPECT_EQ(count("SELECT count(*) FROM assets WHERE kind = 'rfq_pdf'"), 2);
}

// Every refusal leaves no file, asset or event, and the packet unchanged.
TEST_F(RfqPacketExport, RefusalsStoreNothing) {
  compose();
  db().exec(
      "INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, "
      "lifecycle_status, source, snapshot_json, snapshot_hash) VALUES (9, 1, 9, 'v9', 'Draft', "
      "'human', '{}', 'x');"
      "INSERT INTO rfq_packets (id, packet_no, style_id, tech_pack_id, version_id, packet_type, "
      "snapshot_hash) VALUES (5, 'WD-1', 1, 1, 9, 'sample', 'h'), (6, 'GONE-1', 1, 1, 1, "
      "'sample', 'h')");
  const std::string fingerprint_refusal =
      "400 validation error: ST-1-RFQ-1's contents do not match its fingerprint \u2014 it may have "
      "been damaged. "
      "Compose a new packet before exporting.";
  struct Case {
    const char* name;
    std::string id;
    Json body;
    const char* tamper;  // run before the call, undone after it
    const char* undo;
    std::string expected;
  } cases[] = {
      {"id", "x1", Json::object(), "", "", "400 invalid id: x1"},
      {"packet", "99", Json::object(), "", "", "404 RFQ packet not found: id 99"},
      {"actor", "1", Json{{"actor_id", 4}}, "", "",
       "403 mitu (Merchandiser) cannot edit a tech pack \u2014 editing belongs to the CEO, "
       "Project Manager, Designer and Pattern Master"},
      {"working draft", "5", Json::object(), "", "",
       "400 validation error: v9 is still the working draft \u2014 only a frozen version can be "
       "exported. Freeze "
       "it first, then export the sealed copy."},
      {"grid", "1", Json::object(), "UPDATE rfq_quantities SET quantity = quantity + 1",
       "UPDATE rfq_quantities SET quantity = quantity - 1", fingerprint_refusal},
      {"terms", "1", Json::object(), "UPDATE rfq_packets SET terms = 'EXW' WHERE id = 1",
       "UPDATE rfq_packets SET terms = 'FOB Chattogram, 30% advance' WHERE id = 1",
       fingerprint_refusal},
      {"packet hash", "6", Json::object(), "", "",
       "400 validation error: GONE-1's contents do not match its fingerprint \u2014 it may have "
       "been damaged. "
       "Compose a new packet before exporting."},
      {"seal", "1", Json::object(),
       "UPDATE tech_pack_versions SET snapshot_json = snapshot_json || ' ' WHERE id = 1",
       "UPDATE tech_pack_versions SET snapshot_json = rtrim(snapshot_json) WHERE id = 1",
       "400 validation error: 1 blocker(s) stop v1 from exporting \u2014 first: This version's "
       "saved content does not match its fingerprint \u2014 it may have been damaged. Freeze a "
       "new version before exporting."},
      {"snapshot text", "1", Json::object(),
       "UPDATE tech_pack_versions SET snapshot_json = '{' || snapshot_json WHERE id = 1",
       "UPDATE tech_pack_versions SET snapshot_json = substr(snapshot_json, 2) WHERE id = 1",
       "500 "},
  };
  for (const Case& c : cases) {
    if (*c.tamper) db().exec(c.tamper);
    ApiReply reply = export_packet(c.body, c.id);
    if (*c.undo) db().exec(c.undo);
    const std::string got = std::to_string(reply.status) + " " + testing::error_message(reply);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.name << ": " << got;
    EXPECT_EQ(count("SELECT count(*) FROM assets WHERE kind = 'rfq_pdf'"), 0) << c.name;
    EXPECT_EQ(count("SELECT count(*) FROM rfq_dispatch_events WHERE event_type = 'pdf_exported'"),
              0)
        << c.name;
    EXPECT_EQ(count("SELECT count(*) FROM rfq_packets WHERE pdf_asset_id IS NOT NULL OR status "
                    "!= 'draft'"),
              0)
        << c.name;
    EXPECT_FALSE(std::filesystem::exists(ws.dir() / "exports")) << c.name;
  }
  // Undone, the packet exports.
  EXPECT_EQ(export_packet().status, 201);
}

// The file and its rows stand or fall together: an event that cannot be
// written takes the asset row, the packet's pointer and the file with it.
TEST_F(RfqPacketExport, AFailedStoreLeavesNeitherFileNorRows) {
  compose();
  db().exec(
      "CREATE TRIGGER refuse_pdf BEFORE INSERT ON rfq_dispatch_events WHEN NEW.event_type = "
      "'pdf_exported' BEGIN SELECT RAISE(ABORT, 'no exports today'); END");
  ApiReply reply = export_packet();
  EXPECT_GE(reply.status, 400);
  EXPECT_NE(testing::error_message(reply).find("no exports today"), std::string::npos);
  EXPECT_EQ(count("SELECT count(*) FROM assets WHERE kind = 'rfq_pdf'"), 0);
  EXPECT_EQ(*db().query_opt_text("SELECT status || '|' || COALESCE(pdf_asset_id, 'none') FROM "
                                 "rfq_packets"),
            "draft|none");
  EXPECT_TRUE(std::filesystem::is_empty(ws.dir() / "exports"));
  db().exec("DROP TRIGGER refuse_pdf");
  EXPECT_EQ(export_packet().status, 201);
}

TEST_F(RfqPacketExport, WithoutAWorkspaceFolderNothingIsRead) {
  compose();
  ws.core().workspace_dir.reset();
  ApiReply reply = export_packet();
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(testing::error_message(reply), "the workspace data directory is not available");
}

// Snapshot assets naming files outside the workspace, absolutely or by "..",
// are left out of the document, though the files are images; one inside is
// embedded.
TEST_F(RfqPacketExport, ImagesAreReadOnlyFromInsideTheWorkspace) {
  testing::TempDir outside;
  pdf::test::write_file(outside.path() / "outside.png", testing::small_png(37, 23));
  std::filesystem::create_directories(ws.dir() / "generations");
  pdf::test::write_file(ws.dir() / "generations/inside.png", testing::small_png(240, 200));
  const std::filesystem::path escaping =
      std::filesystem::path("..") / outside.path().filename() / "outside.png";
  ASSERT_TRUE(std::filesystem::exists(ws.dir() / escaping));
  compose([&] {
    db().execute(
        "INSERT INTO assets (id, kind, path, original_name) VALUES (90, 'design_render', ?1, "
        "'o.png'), (91, 'reference', ?2, 'o2.png'), (92, 'reference', 'generations/inside.png', "
        "'i.png')",
        (outside.path() / "outside.png").string(), escaping.string());
    db().exec(
        "INSERT INTO tech_pack_assets (version_id, asset_id, role, sort_order) VALUES "
        "(1, 90, 'cover_render', -2), (1, 91, 'flat_front', -1), (1, 92, 'flat_back', 0)");
  });
  ASSERT_NE(db().query_opt_text("SELECT snapshot_json FROM tech_pack_versions WHERE id = 1 AND "
                                "instr(snapshot_json, 'outside.png') > 0"),
            std::nullopt);
  ApiReply reply = export_packet();
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const std::string file = pdf::test::read_file(reply.body["export"]["path"].get<std::string>());
  EXPECT_EQ(count_of(file, "/Subtype /Image"), 1u);
  EXPECT_NE(file.find("/Width 240 /Height 200"), std::string::npos);
  EXPECT_EQ(file.find("/Width 37 "), std::string::npos);
}

TEST(RfqPacketPdfRows, GridAndRecipientRowsAreWrittenOut) {
  const std::vector<rfq::RfqQuantity> stored = {
      {1, 1, 5, "M", 3, 30}, {2, 1, std::nullopt, "L", std::nullopt, 20}, {3, 1, 8, "S", 2, 10}};
  const auto rows = rfq::rows_with_names_by_id(stored, {{5, "Navy"}, {7, "Sand"}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].colourway, "Navy");
  EXPECT_EQ(rows[0].ratio, 3);
  EXPECT_EQ(rows[1].colourway, "");
  EXPECT_EQ(rows[1].ratio, std::nullopt);
  EXPECT_EQ(rows[2].colourway, "");  // colourway 8 is not in the snapshot
  EXPECT_EQ(rows[2].quantity, 10);

  rfq::RfqRecipient with_fee;
  with_fee.vendor_name_snapshot = "Dhaka Stitch";
  with_fee.status = "sent";
  with_fee.vendor_kind_snapshot = "factory";
  with_fee.fee_minor = 125000;
  with_fee.currency = "BDT";
  rfq::RfqRecipient bare = with_fee;
  bare.currency.reset();
  rfq::RfqRecipient none = with_fee;
  none.fee_minor.reset();
  none.vendor_kind_snapshot.reset();
  const auto recipients = rfq::build_rfq_pdf_rows({with_fee, bare, none});
  EXPECT_EQ(recipients[0].fee, "1,250.00 BDT");
  EXPECT_EQ(recipients[1].fee, "1,250.00");
  EXPECT_EQ(recipients[2].fee, std::nullopt);
  EXPECT_EQ(recipients[2].kind, std::nullopt);
  EXPECT_EQ(recipients[0].vendor_name, "Dhaka Stitch");
  EXPECT_EQ(recipients[0].status, "sent");
}

}  // namespace
}  // namespace loomaris
