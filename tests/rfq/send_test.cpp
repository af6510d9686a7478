// Sending a packet: the local hand-off, queueing a service vendor's dispatch
// (first send, again while pending, after a failure or abandonment, after
// confirmation), the checks of the first pass, and the outbox routes.
#include <gtest/gtest.h>

#include "dispatch/outbox.hpp"
#include "dispatch/queueing.hpp"
#include "rfq_fixture.hpp"

namespace loomaris {
namespace {

using testing::RfqWorkspace;

// Reduces a reply to one comparable line. A success gives only "200", and a refusal gives status,
// code and message, as in "404 not_found: RFQ packet not found: id 99".
std::string outcome(const ApiReply& reply) {
  if (reply.status == 200) return "200";
  return std::to_string(reply.status) + " " + testing::error_code(reply) + ": " +
         testing::error_message(reply);
}

// A workspace with one packet, PJ-01-RFQ-1, and three recipients. In the fresh database they get
// the ids 1 (Alpha), 2 (Beta) and 3 (Svc), and the tests write these numbers out, so the order of
// creation in the constructor must not change.
struct Send : RfqWorkspace {
  int64_t v = 0;
  int64_t packet = 0;
  int64_t local_a = 0, local_b = 0, service = 0;  // recipients
  Send() {
    v = version(testing::two_colourway_snapshot());
    // The packet is made through the API and not with the fixture's plain insert, so it has the
    // quantity grid that the dispatch payload is later checked for.
    packet =
        create(Json{{"version_id", v}, {"packet_type", "sample_and_bulk"}, {"currency", "BDT"}})
            .body["id"]
            .get<int64_t>();
    // Alpha is a local vendor at stage 'new' with a sample cost of 1500. A local hand-off accepts
    // it at that stage, while a service vendor must be at exactly 'approved'.
    local_a = recipient(packet, vendor("Alpha", "local", std::nullopt, "new", 1500));
    local_b = recipient(packet, vendor("Beta"));
    // Svc is the one service vendor. Its service id 40 and its sample cost 900 turn up again in
    // the queued payload.
    service = recipient(packet, vendor("Svc", "service", 40, "approved", 900));
  }
  ApiReply send(Json ids, int64_t actor = 2) {
    return packet_call("POST", packet, "/send",
                       Json{{"recipient_ids", std::move(ids)}, {"actor_id", actor}});
  }
  // Shows each outbox row as state:attempts:job id, with a dash for a missing job id. A row queued
  // again after job 501 was opened reads "queued:0:501".
  std::string outbox() {
    return text(
        "SELECT group_concat(state || ':' || attempts || ':' || COALESCE(service_job_id, '-'), ' "
        "') "
        "FROM dispatch_outbox");
  }
};

TEST(RfqSend, TheFirstPassRefusesBeforeAnythingIsWritten) {
  Send ws;
  // The cases fix the order of the checks: the actor is named, the actor's role allows sending, a
  // usable recipient id is given, the packet exists, each recipient exists, the PDF is exported.
  // The list ["4"] holds a string and no number, so it counts as empty, and that is reported
  // before the unknown packet 99.
  struct Case {
    Json body;
    int64_t packet;
    const char* expected;
  } cases[] = {
      {Json{{"recipient_ids", {1}}}, 1,
       "400 validation: field 'actor_id' is required: only the CEO and the Project Manager can "
       "send an RFQ packet"},
      {Json::array(), 1,
       "400 validation: field 'actor_id' is required: only the CEO and the Project Manager can "
       "send an RFQ packet"},
      {Json{{"actor_id", 3}, {"recipient_ids", {1}}}, 1,
       "403 forbidden: only the CEO and the Project Manager can approve or send an RFQ packet"},
      {Json{{"actor_id", 2}, {"recipient_ids", Json::parse(R"(["4"])")}}, 99,
       "400 validation: choose at least one recipient to send to"},
      {Json{{"actor_id", 2}}, 1, "400 validation: choose at least one recipient to send to"},
      {Json{{"actor_id", 2}, {"recipient_ids", {1}}}, 99,
       "404 not_found: RFQ packet not found: id 99"},
      {Json{{"actor_id", 2}, {"recipient_ids", {1, 77}}}, 1,
       "404 not_found: RFQ recipient not found: id 77"},
      // A service recipient anywhere in the list is checked first.
      {Json{{"actor_id", 2}, {"recipient_ids", {1, 3}}}, 1,
       "400 validation: Export the packet PDF first — dispatch sends that exported file. "
       "PJ-01-RFQ-1 has no exported PDF yet."},
      {Json{{"actor_id", 2}, {"recipient_ids", {1, 2}}}, 1,
       "400 validation: Export the packet PDF first — in this stage, sending hands off that "
       "exported file. PJ-01-RFQ-1 has no exported PDF yet."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(ws.packet_call("POST", c.packet, "/send", c.body)), c.expected)
        << c.body.dump();
  }
  // Another packet's recipient.
  ws.db().exec(
      "INSERT INTO rfq_packets (packet_no, style_id, tech_pack_id, version_id, "
      "packet_type, snapshot_hash) VALUES ('other', 1, 1, 1, 'bulk', 'h')");
  // This recipient exists but belongs to packet 2. Sent through packet 1 it gets the same answer
  // as an unknown id.
  int64_t foreign = ws.recipient(2, ws.vendor("Other"));
  EXPECT_EQ(outcome(ws.send(Json{1, foreign})),
            "404 not_found: RFQ recipient not found: id " + std::to_string(foreign));

  // With a PDF linked, the export check passes and the vendor and recipient checks behind it can
  // be reached.
  ws.attach_pdf(ws.packet);
  // The updates build on each other: each one undoes the previous obstacle and sets the next, so
  // their order matters. 'Approved' with a capital is refused because the stage is compared
  // exactly.
  struct Vendor {
    const char* sql;
    const char* expected;
  } vendors[] = {
      {"UPDATE vendors SET stage = 'Approved' WHERE name = 'Svc'",
       "400 validation: Svc is no longer listed as an approved vendor on the service, so this "
       "send is blocked"},
      {"UPDATE vendors SET stage = 'approved', blacklisted = 1 WHERE name = 'Svc'",
       "400 validation: Svc is blacklisted and cannot receive an RFQ"},
      {"UPDATE vendors SET blacklisted = 0 WHERE name = 'Svc'; UPDATE rfq_recipients SET status = "
       "'declined' WHERE id = 3",
       "400 validation: Svc is already \"declined\" — this recipient has been sent to and cannot "
       "be dispatched again"},
      {"UPDATE rfq_recipients SET status = 'draft' WHERE id = 3; UPDATE rfq_recipients SET status "
       "= 'failed' WHERE id = 1",
       "400 validation: Alpha is already \"failed\" — a send can only be recorded for a recipient "
       "who has not been sent to yet"},
  };
  for (const auto& c : vendors) {
    ws.db().exec(c.sql);
    // Both recipients are sent together each time. In the first three cases Alpha is fine and Svc
    // is refused; in the last Svc is fine again and Alpha is refused.
    EXPECT_EQ(outcome(ws.send(Json{1, 3})), c.expected);
  }
  // One refused recipient stops the whole send. Alpha was not marked sent while Svc was refused,
  // and Svc was not queued while Alpha was.
  EXPECT_EQ(ws.count("SELECT count(*) FROM dispatch_outbox"), 0);
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_recipients WHERE status = 'sent'"), 0);
  EXPECT_EQ(ws.count("SELECT count(*) FROM tech_pack_revisions"), 0);
}

TEST(RfqSend, ALocalHandOffSendsEachRecipientOnceWithOneRevision) {
  Send ws;
  ws.attach_pdf(ws.packet);
  // The doubled ids collapse to their first occurrences, 2 then 1, and that order carries through
  // to the events and to the revision's recipient_ids.
  auto reply = ws.send(Json{2, 1, 2, 1}, 1);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  // No service recipient was in the list, so there is nothing to dispatch and the field is null.
  EXPECT_EQ(reply.body["dispatch"], nullptr);
  // Two of the three recipients are now sent and Svc is still a draft.
  EXPECT_EQ(reply.body["status"], "partially sent");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_dispatch_events WHERE event_type = 'sent'"), 2);
  // The fee is the vendor's sample cost: 1500 for Alpha and null for Beta, who has none.
  EXPECT_EQ(ws.text("SELECT group_concat(status || ':' || COALESCE(fee_minor, 'null') || ':' || "
                    "currency || ':' || (sent_at IS NOT NULL), ' ') FROM rfq_recipients WHERE id "
                    "IN (1, 2)"),
            "sent:1500:BDT:1 sent:null:BDT:1");
  // The oldest sent event is Beta's because id 2 came first in the request.
  EXPECT_EQ(ws.text("SELECT detail FROM rfq_dispatch_events WHERE event_type = 'sent' ORDER BY id "
                    "LIMIT 1"),
            R"({"currency":"BDT","fee_minor":null,"mode":"local_handoff","vendor_name":"Beta"})");
  // The whole hand-off leaves a single revision on version 1, naming both recipients. Joining a
  // NULL with || gives NULL in SQLite, so a missing column would fail this comparison too.
  EXPECT_EQ(ws.text("SELECT version || '|' || event_type || '|' || note || '|' || "
                    "field_summary_json || '|' || version_id FROM tech_pack_revisions"),
            "v1|rfq_sent|RFQ PJ-01-RFQ-1 recorded as sent to 2 recipient(s) — local handoff of the "
            "exported packet|{\"actor_id\":1,\"packet_id\":1,\"packet_no\":\"PJ-01-RFQ-1\","
            "\"recipient_ids\":[2,1]}|1");
  // A recipient sent to cannot be handed off again.
  EXPECT_EQ(outcome(ws.send(Json{1})),
            "400 validation: Alpha is already \"sent\" — a send can only be recorded for a "
            "recipient who has not been sent to yet");
}

TEST(RfqSend, QueueingAServiceRecipientAndSendingItAgain) {
  Send ws;
  // A digest of c's differs from the fixture's default of a's, so the pack_sha256 checked below
  // must come from this very asset.
  ws.attach_pdf(ws.packet, std::string(64, 'c'));
  // First send: a new row 'queued', the recipient queued, one event.
  auto first = ws.send(Json{3});
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.body.contains("dispatch"));
  EXPECT_EQ(ws.outbox(), "queued:0:-");
  // The client reference is the packet number followed by the recipient id, here PJ-01-RFQ-1 and
  // 3. The row's own vendor_id stays null; the vendor's service id travels inside the payload.
  EXPECT_EQ(ws.text("SELECT client_ref || '|' || kind || '|' || COALESCE(vendor_id, 'null') FROM "
                    "dispatch_outbox"),
            "PJ-01-RFQ-1-3|job_create|null");
  EXPECT_EQ(first.body["recipients"][2]["status"], "queued");
  EXPECT_EQ(first.body["recipients"][2]["dispatch"]["outbox"]["state"], "queued");
  // A queued recipient does not count as sent, so the packet rests on its PDF and reads "ready".
  EXPECT_EQ(first.body["status"], "ready");
  EXPECT_EQ(ws.text("SELECT detail FROM rfq_dispatch_events WHERE event_type = 'dispatch_queued'"),
            R"({"client_ref":"PJ-01-RFQ-1-3","retry":false,"vendor_name":"Svc"})");
  std::string payload = ws.text("SELECT payload_json FROM dispatch_outbox");
  // The raw text is compared from its first character (rfind at position 0) because parsing would
  // hide the order of the keys.
  EXPECT_EQ(payload.rfind(R"({"fee_minor":900,"job":{"client_ref":"PJ-01-RFQ-1-3","details":{)", 0),
            0u)
      << payload;
  Json p = Json::parse(payload);
  // A sample_and_bulk packet becomes a job of kind bulk with sample_first set, so the two fields
  // have to be read together.
  EXPECT_EQ(p["job"]["kind"], "bulk");
  EXPECT_EQ(p["job"]["vendor_id"], 40);
  EXPECT_EQ(p["job"]["details"]["sample_first"], true);
  // The payload names the colourway, Navy, where the packet's own grid holds its id, 5.
  EXPECT_EQ(p["job"]["details"]["quantities"][0],
            Json::parse(R"({"colourway":"Navy","quantity":2,"size_label":"S"})"));
  EXPECT_EQ(p["job"]["details"]["style_code"], "PJ-01");
  EXPECT_EQ(p["job"]["details"]["version_label"], "v1");
  EXPECT_EQ(p["pack_sha256"], std::string(64, 'c'));
  EXPECT_EQ(p["pack_asset_id"], 1);
  // The packet was created without notes, and the key is left out of the payload.
  EXPECT_FALSE(p["job"]["details"].contains("notes"));

  // Again while pending: nothing written.
  ws.db().exec(
      "UPDATE dispatch_outbox SET state = 'sending', service_job_id = '501', attempts = 2");
  auto pending = ws.send(Json{3});
  EXPECT_EQ(pending.status, 200);
  EXPECT_TRUE(pending.body.contains("dispatch"));
  EXPECT_EQ(ws.outbox(), "sending:2:501");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_dispatch_events WHERE event_type = "
                     "'dispatch_queued'"),
            1);

  // After a failure: the same row re-queued, its job id kept.
  ws.db().exec(
      "UPDATE dispatch_outbox SET state = 'failed', last_error = 'down', attempts = 5;"
      "UPDATE rfq_recipients SET status = 'failed', error = 'down' WHERE id = 3");
  // A failed service recipient may be sent again, unlike a failed local one, which the first-pass
  // test sees refused. The attempts fall from 5 to 0 and the recipient's error is cleared, while
  // job 501 stays with the row.
  ASSERT_EQ(ws.send(Json{3}).status, 200);
  EXPECT_EQ(ws.outbox(), "queued:0:501");
  EXPECT_EQ(ws.text("SELECT status || '|' || COALESCE(error, 'null') FROM rfq_recipients WHERE id "
                    "= 3"),
            "queued|null");
  EXPECT_EQ(ws.text("SELECT detail FROM rfq_dispatch_events WHERE event_type = 'dispatch_queued' "
                    "ORDER BY id DESC LIMIT 1"),
            R"({"client_ref":"PJ-01-RFQ-1-3","retry":true,"vendor_name":"Svc"})");

  // Abandoned, then sent again.
  auto abandon = ws.call("POST", "/api/v1/dispatch/outbox/1/abandon", Json{{"actor_id", 1}});
  ASSERT_EQ(abandon.status, 200) << abandon.body.dump();
  EXPECT_EQ(abandon.body["outbox"][0]["state"], "abandoned");
  EXPECT_EQ(abandon.body["outbox"][0]["packet_no"], "PJ-01-RFQ-1");
  EXPECT_EQ(abandon.body["outbox"][0]["vendor_name"], "Svc");
  // Back at draft, the recipient can be sent to again, as the next send shows.
  EXPECT_EQ(ws.text("SELECT status FROM rfq_recipients WHERE id = 3"), "draft");
  EXPECT_EQ(ws.text("SELECT status || '|' || detail || '|' || actor_id FROM rfq_dispatch_events "
                    "ORDER BY id DESC LIMIT 1"),
            R"(draft|{"client_ref":"PJ-01-RFQ-1-3","service_job_id":"501","vendor_name":"Svc"}|1)");
  // An abandoned row cannot be abandoned twice, and the message names the state it is in.
  EXPECT_EQ(outcome(ws.call("POST", "/api/v1/dispatch/outbox/1/abandon", Json{{"actor_id", 1}})),
            "409 invalid_transition: invalid status transition: this dispatch is abandoned — only "
            "a waiting or failed dispatch can be abandoned");
  // Sending after an abandonment revives the same row with its job id, so the table still holds
  // one row.
  ASSERT_EQ(ws.send(Json{3}).status, 200);
  EXPECT_EQ(ws.outbox(), "queued:0:501");
  EXPECT_EQ(ws.count("SELECT count(*) FROM dispatch_outbox"), 1);

  // After confirmation: refused, also once the status was set back by hand.
  dispatch::confirm_outbox_row(ws.db(), 1, "Sent");
  // The recipient's status is set back so that it cannot be the reason for the refusal. The
  // confirmed outbox row alone blocks another dispatch.
  ws.db().exec("UPDATE rfq_recipients SET status = 'exported' WHERE id = 3");
  EXPECT_EQ(outcome(ws.send(Json{3})),
            "400 validation: PJ-01-RFQ-1 has already been dispatched to Svc");
  EXPECT_EQ(outcome(ws.call("POST", "/api/v1/dispatch/outbox/1/abandon", Json{{"actor_id", 1}})),
            "409 invalid_transition: invalid status transition: this dispatch is confirmed — only "
            "a waiting or failed dispatch can be abandoned");
  // Confirming copied the row's job id and the status word it was given into the sync state.
  EXPECT_EQ(ws.text("SELECT service_job_id || '|' || last_status FROM job_sync_state"), "501|Sent");
}

TEST(RfqOutbox, AttemptsFailTheRowAtTheFifthAndFailuresSpareSentRecipients) {
  Send ws;
  ws.attach_pdf(ws.packet);
  // Queues the recipient directly, without the send route, so the attempts below start from a
  // plain queued row with no job id.
  dispatch::queue_recipient_dispatch(ws.db(), ws.packet, 3, 1);
  // Four failed attempts that are not final leave the row waiting; the fifth turns it to failed.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dispatch::record_outbox_attempt(ws.db(), 1, "timeout", false), "queued");
  }
  EXPECT_EQ(ws.outbox(), "queued:4:-");
  EXPECT_EQ(ws.text("SELECT last_error FROM dispatch_outbox"), "timeout");
  EXPECT_EQ(dispatch::record_outbox_attempt(ws.db(), 1, "timeout", false), "failed");
  EXPECT_EQ(ws.outbox(), "failed:5:-");
  // Starting over from 'sending' shows that a failure which is not final keeps the state the row
  // had. The next call passes true and fails the row at its second attempt, well before the fifth.
  ws.db().exec("UPDATE dispatch_outbox SET state = 'sending', attempts = 0");
  EXPECT_EQ(dispatch::record_outbox_attempt(ws.db(), 1, "x", false), "sending");
  EXPECT_EQ(dispatch::record_outbox_attempt(ws.db(), 1, "gone", true), "failed");
  EXPECT_EQ(testing::failure_text([&] { dispatch::record_outbox_attempt(ws.db(), 9, "x", true); }),
            "404 not_found: dispatch outbox row not found: id 9");

  // Marking the recipient failed stores the error on it and logs it in an event together with the
  // vendor's name.
  dispatch::mark_recipient_failed(ws.db(), 3, "the service refused the job");
  EXPECT_EQ(ws.text("SELECT status || '|' || error FROM rfq_recipients WHERE id = 3"),
            "failed|the service refused the job");
  EXPECT_EQ(ws.text("SELECT detail FROM rfq_dispatch_events ORDER BY id DESC LIMIT 1"),
            R"({"error":"the service refused the job","vendor_name":"Svc"})");
  ws.db().exec("UPDATE rfq_recipients SET status = 'sent' WHERE id = 3");
  // Counted before the two calls so that both can be shown to log nothing: a late failure does not
  // undo a sent recipient, and an unknown recipient is ignored, where an unknown outbox row raises
  // a 404.
  int64_t events = ws.count("SELECT count(*) FROM rfq_dispatch_events");
  dispatch::mark_recipient_failed(ws.db(), 3, "late");
  dispatch::mark_recipient_failed(ws.db(), 99, "none");
  EXPECT_EQ(ws.text("SELECT status FROM rfq_recipients WHERE id = 3"), "sent");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_dispatch_events"), events);

  // Confirming without a job id writes no sync row; with one it keeps the cursors.
  dispatch::confirm_outbox_row(ws.db(), 1, "Requested");
  // No attempt above gave the row a job id, so there is nothing to follow and no sync row appears.
  EXPECT_EQ(ws.count("SELECT count(*) FROM job_sync_state"), 0);
  // The sync row starts with job 1 and the cursors 8 and 'q', while the outbox row now carries job
  // 2.
  ws.db().exec(
      "INSERT INTO job_sync_state (rfq_recipient_id, service_job_id, last_message_id, "
      "quote_synced_at) VALUES (3, '1', 8, 'q'); UPDATE dispatch_outbox SET service_job_id = '2'");
  dispatch::confirm_outbox_row(ws.db(), 1, "Sent");
  // The job id and status are replaced and both cursors kept, which reads as 2, Sent, 8, q. Losing
  // the cursors would lose the place the sync had reached.
  EXPECT_EQ(ws.text("SELECT service_job_id || last_status || last_message_id || quote_synced_at "
                    "FROM job_sync_state"),
            "2Sent8q");

  // The list: newest first; a row without a recipient has no packet or vendor.
  ws.db().exec(
      "INSERT INTO dispatch_outbox (kind, client_ref, payload_json) VALUES ('job_create', 'lone', "
      "'{}')");
  auto list = ws.call("GET", "/api/v1/dispatch/outbox");
  ASSERT_EQ(list.body["outbox"].size(), 2u);
  EXPECT_EQ(list.body["outbox"][0]["client_ref"], "lone");
  EXPECT_EQ(list.body["outbox"][0]["packet_no"], nullptr);
  EXPECT_EQ(list.body["outbox"][0]["vendor_name"], nullptr);
  EXPECT_EQ(list.body["outbox"][0].size(), 14u);
  // The actor is checked before anything is done with the row, as on the send route.
  EXPECT_EQ(outcome(ws.call("POST", "/api/v1/dispatch/outbox/2/abandon", Json::object())),
            "400 validation: field 'actor_id' is required: only the CEO and the Project Manager "
            "can send an RFQ packet");
  EXPECT_EQ(outcome(ws.call("POST", "/api/v1/dispatch/outbox/7/abandon", Json{{"actor_id", 1}})),
            "404 not_found: dispatch outbox row not found: id 7");
}

// Abandoning resets a waiting or failed recipient to 'draft' and leaves any
// other as it is, but always logs the 'draft' event and rolls the packet up.
TEST(RfqOutbox, AbandoningResetsOnlyAWaitingOrFailedRecipient) {
  Send ws;
  // Each row gives the outbox state and the recipient before abandoning, then the recipient and
  // the packet afterwards. A dash stands for no error.
  struct Case {
    const char* row_state;
    const char* recipient;  // status|error before
    const char* after;      // status|error after
    const char* packet;     // the packet's status after the roll-up
  } cases[] = {
      {"sending", "queued|-", "draft|-", "draft"},
      {"failed", "failed|down", "draft|-", "draft"},
      {"queued", "exported|-", "exported|-", "draft"},
      {"failed", "sent|down", "sent|down", "partially sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row_state) + " " + c.recipient);
    std::string status(c.recipient);
    // The error has to be taken out before the next line cuts the text at the bar: "failed|down"
    // splits into "down" and then "failed".
    std::string error = status.substr(status.find('|') + 1);
    status.resize(status.find('|'));
    // Clears what the previous case left, since the queries below have no WHERE and expect one
    // outbox row and one event.
    ws.db().exec("DELETE FROM dispatch_outbox; DELETE FROM rfq_dispatch_events;");
    ws.db().execute("UPDATE rfq_recipients SET status = ?1, error = NULLIF(?2, '-') WHERE id = 3",
                    status, error);
    // The previous case may have rolled the packet up to another status, so each case starts again
    // from draft.
    ws.db().execute("UPDATE rfq_packets SET status = 'draft'");
    ws.db().execute(
        "INSERT INTO dispatch_outbox (rfq_recipient_id, kind, client_ref, payload_json, state, "
        "attempts, last_error, service_job_id) VALUES (3, 'job_create', 'ref', '{}', ?1, 2, "
        "'down', '501')",
        std::string(c.row_state));
    // The id is read back and not assumed to be 1, because a row is deleted and inserted in each
    // case.
    int64_t row = ws.db().last_insert_rowid();
    auto reply = ws.call("POST", "/api/v1/dispatch/outbox/" + std::to_string(row) + "/abandon",
                         Json{{"actor_id", 2}});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    // Abandoning changes the state alone. Attempts, last error and job id stay on the row, and a
    // later send relies on that job id.
    EXPECT_EQ(ws.text("SELECT state || '|' || attempts || '|' || last_error || '|' || "
                      "service_job_id FROM dispatch_outbox"),
              "abandoned|2|down|501");
    EXPECT_EQ(ws.text("SELECT status || '|' || COALESCE(error, '-') FROM rfq_recipients WHERE id "
                      "= 3"),
              c.after);
    EXPECT_EQ(ws.text("SELECT event_type || '|' || status || '|' || rfq_recipient_id || '|' || "
                      "actor_id FROM rfq_dispatch_events"),
              "dispatch_abandoned|draft|3|2");
    // No PDF is linked in this test, so the packet falls to "draft" unless a recipient is sent. In
    // the last case Svc is sent and the other two are drafts, which gives "partially sent".
    EXPECT_EQ(ws.text("SELECT status FROM rfq_packets"), c.packet);
  }
}

}  // namespace
}  // namespace loomaris
