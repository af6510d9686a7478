// A packet made from a pack frozen by the freeze route, handed off to a local
// vendor and given two quotes, through the request driver program, with the
// workspace read back by the sqlite3 shell.
#include <gtest/gtest.h>

#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/working_version.hpp"
#include "support/driver_steps.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::drive_steps;
using testing::workspace_sqlite;

// Requests go through the driver in two batches. Between them SQL adds the PDF asset that the send
// needs, and the tables are read at the end.
TEST(RfqDriver, AFrozenPackIsQuotedByALocalVendor) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'nadia', 'CEO', "
      "'x', 1)");
  int64_t pack = testing::insert_pack(db);
  // The request paths below have pack id 1 written in, so another id would make them fail for the
  // wrong reason.
  ASSERT_EQ(pack, 1);
  testing::fill_version(db, pack, lab::create_first_working_version(db, pack));
  // Must be set before the freeze, because the version keeps the status it was frozen at: the bulk
  // packet is refused for that status and the sample packet is accepted.
  db.exec("UPDATE tech_packs SET status = 'Issued for Proto' WHERE id = 1");
  // Each pair is a request and a piece of text expected in its answer. The order counts, since
  // later requests use version 1, packet 1, vendor 1 and recipient 1 made by earlier ones. The
  // refused bulk packet uses up no number: the sample is still RFQ-1.
  drive_steps(
      ws.dir(),
      {
          {R"({"method":"POST","path":"/api/v1/tech-packs/1/versions","body":{"actor_id":1,"change_summary":"Proto issue"}})",
           R"("status":201)"},
          {R"({"method":"POST","path":"/api/v1/tech-packs/1/rfq-packets","body":{"actor_id":1,"version_id":1,"packet_type":"bulk"}})",
           R"(a bulk RFQ needs the pack Approved for Bulk — v1 was frozen at \"Issued for Proto\")"},
          {R"({"method":"POST","path":"/api/v1/tech-packs/1/rfq-packets","body":{"actor_id":1,"version_id":1,"packet_type":"sample","quantity_total":60,"currency":"BDT","terms":"FOB Chattogram"}})",
           R"("packet_no":"ST-1-RFQ-1","packet_type":"sample",)"},
          {R"({"method":"POST","path":"/api/v1/vendors","body":{"actor_id":1,"name":"Dhaka Stitch","kind":"factory"}})",
           R"("name":"Dhaka Stitch")"},
          {R"({"method":"POST","path":"/api/v1/rfq-packets/1/recipients","body":{"actor_id":1,"vendor_ids":[1]}})",
           R"("vendor_name_snapshot":"Dhaka Stitch")"},
          {R"({"method":"POST","path":"/api/v1/rfq-packets/1/send","body":{"actor_id":1,"recipient_ids":[1]}})",
           R"(Export the packet PDF first — in this stage, sending hands off that exported file. ST-1-RFQ-1 has no exported PDF yet.)"},
      });
  // The exported PDF, as its export would have stored it.
  ASSERT_EQ(workspace_sqlite(
                ws.dir(),
                "INSERT INTO assets (id, kind, owner_type, owner_id, path, original_name, mime, "
                "bytes, sha256) VALUES (50, 'rfq_pdf', 'rfq_packet', 1, 'exports/p.pdf', "
                "'p.pdf', 'application/pdf', 9, 'ab'); UPDATE rfq_packets SET pdf_asset_id = "
                "50, status = 'ready';"),
            "");
  // The send now passes with the PDF in place. Recipient 1 is given twice but sent once. The quote
  // without a currency takes the packet's BDT and has no mismatch, while USD is accepted with
  // currency_mismatch true. After the send, an edit of the terms is refused.
  drive_steps(
      ws.dir(),
      {
          {R"({"method":"POST","path":"/api/v1/rfq-packets/1/send","body":{"actor_id":1,"recipient_ids":[1,1]}})",
           R"("dispatch":null,)"},
          {R"({"method":"POST","path":"/api/v1/rfq-recipients/1/quotes","body":{"actor_id":1,"unit_cost_minor":45000,"lead_days":21,"moq":300}})",
           R"("currency":"BDT","currency_mismatch":false,"id":1,"lead_days":21,"moq":300,)"},
          {R"({"method":"POST","path":"/api/v1/rfq-recipients/1/quotes","body":{"actor_id":1,"unit_cost_minor":4100,"currency":"USD","valid_until":"2027-04-30"}})",
           R"("currency":"USD","currency_mismatch":true,"id":2,)"},
          {R"({"method":"POST","path":"/api/v1/rfq-recipients/1/quotes","body":{"actor_id":1,"unit_cost_minor":-5}})",
           R"(unit_cost_minor cannot be negative)"},
          {R"({"method":"PUT","path":"/api/v1/rfq-packets/1","body":{"actor_id":1,"terms":"CIF"}})",
           R"(packet ST-1-RFQ-1 is sent — it can no longer be edited)"},
          {R"({"method":"GET","path":"/api/v1/tech-packs/1/rfq-packets"})",
           R"("status":"sent","style":{"code":"ST-1","id":1,"name":"Panjabi"},)"},
      });
  // The shell prints NULL as an empty field: the first quote has no valid_until and the second no
  // moq. The refused first send and the quote of -5 leave no event, so there is one sent event and
  // two quote_recorded. The repeated recipient shows as "1 recipient(s)" in the pack's revision
  // note.
  EXPECT_EQ(workspace_sqlite(ws.dir(),
                             "SELECT status, quantity_total, currency FROM rfq_packets;"
                             "SELECT status, currency, sent_at IS NOT NULL FROM rfq_recipients;"
                             "SELECT unit_cost_minor, currency, moq, valid_until FROM rfq_quotes;"
                             "SELECT event_type, status FROM rfq_dispatch_events ORDER BY id;"
                             "SELECT event_type, note FROM tech_pack_revisions WHERE event_type = "
                             "'rfq_sent';"),
            "sent|60|BDT\n"
            "sent|BDT|1\n"
            "45000|BDT|300|\n"
            "4100|USD||2027-04-30\n"
            "created|draft\n"
            "recipients_added|draft\n"
            "sent|sent\n"
            "quote_recorded|sent\n"
            "quote_recorded|sent\n"
            "rfq_sent|RFQ ST-1-RFQ-1 recorded as sent to 1 recipient(s) — local handoff of the "
            "exported packet\n");
}

}  // namespace
}  // namespace loomaris
