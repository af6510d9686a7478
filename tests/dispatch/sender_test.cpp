// The outbox sender against a loopback stand-in of the maker's service: a
// send that goes out and is confirmed, its job's status and quote coming back
// through the sync, each failure class with its counting, the fifth attempt,
// the back-off, and the interface answering while the service stalls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <optional>

#include "dispatch_fixture.hpp"
#include "json/canonical_writer.hpp"

namespace loomaris {
namespace {

using namespace std::chrono_literals;
using testing::counts_of;
using testing::DispatchWorkspace;
using testing::licence_standin;

TEST(OutboxSender, ASendGoesOutIsConfirmedAndItsJobAndQuoteComeBack) {
  DispatchWorkspace ws;
  ApiReply sent = ws.send();
  ASSERT_EQ(sent.status, 200) << sent.body.dump();
  EXPECT_EQ(counts_of(sent.body["dispatch"]), "1 1 0 0 0 0");
  EXPECT_TRUE(sent.body["dispatch"]["note"].is_null());
  EXPECT_EQ(ws.outbox(), "confirmed|0|-|101");
  EXPECT_EQ(ws.text("SELECT status || '|' || external_job_id || '|' || external_ref || '|' || "
                    "fee_minor || '|' || currency FROM rfq_recipients"),
            "sent|101|PJ-01-RFQ-1-1|90000|BDT");
  EXPECT_EQ(ws.text("SELECT service_job_id || '|' || last_status FROM job_sync_state"), "101|Sent");
  EXPECT_EQ(ws.text("SELECT note FROM tech_pack_revisions WHERE event_type = 'rfq_sent'"),
            "RFQ PJ-01-RFQ-1 dispatched live to Rupa Knit through the licence service (job 101)");
  EXPECT_EQ(ws.events("dispatch_confirmed"), 1);

  // What the service was given: the queued job under the client reference, then the very PDF.
  auto created = licence_standin().requests_to("/api/licence/jobs");
  ASSERT_EQ(created.size(), 2u);  // the creation, then the sync pass's list
  EXPECT_EQ(created[0]["body"]["client_ref"], "PJ-01-RFQ-1-1");
  EXPECT_EQ(created[0]["body"]["vendor_id"], 11);
  EXPECT_EQ(created[0]["body"]["details"]["quantity_total"], 120);
  auto uploaded = licence_standin().requests_to("/api/licence/jobs/101/pack-file");
  ASSERT_EQ(uploaded.size(), 1u);
  EXPECT_EQ(uploaded[0]["sha256"], sha256_hex(DispatchWorkspace::kPdf));
  EXPECT_EQ(uploaded[0]["content_type"], "application/pdf");

  // The vendor accepts and quotes; the background sync brings both home, once.
  licence_standin().move_job(101, {{"status", "Accepted"},
                                   {"quote",
                                    {{"unit_cost_minor", 45000},
                                     {"currency", "USD"},
                                     {"lead_days", 30},
                                     {"moq", 300},
                                     {"note", "FOB Chittagong"},
                                     {"quoted_at", "2027-01-09 08:00:00"}}}});
  ApiReply synced = ws.sync();
  ASSERT_EQ(synced.status, 200);
  EXPECT_EQ(counts_of(synced.body["dispatch"]), "0 0 0 0 1 1");
  EXPECT_EQ(synced.body["outbox"][0]["state"], "confirmed");
  EXPECT_EQ(ws.recipient_state(), "accepted|-");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_recipients WHERE responded_at IS NOT NULL"), 1);
  EXPECT_EQ(ws.text("SELECT unit_cost_minor || '|' || total_cost_minor || '|' || lead_days || '|' "
                    "|| currency || '|' || moq || '|' || note || '|' || received_at FROM "
                    "rfq_quotes"),
            "45000|5400000|30|USD|300|[service job 101] MOQ 300 — FOB Chittagong|2027-01-09 "
            "08:00:00");
  EXPECT_EQ(ws.text("SELECT last_status || '|' || quote_synced_at FROM job_sync_state"),
            "Accepted|2027-01-09 08:00:00");
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "0 0 0 0 0 0");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_quotes"), 1);
  EXPECT_EQ(ws.events("status_synced"), 1);
  EXPECT_EQ(ws.events("quote_synced"), 1);
}

// A quote the service sends beyond the money bound (2^63-1 a piece, whose
// total used to be stored held at the 64-bit limit) comes back through the
// sync as the recipient's error, not as a quote; the status still comes home,
// and the vendor's corrected quote is taken at the next sync.
TEST(OutboxSender, AServiceQuoteBeyondTheMoneyBoundIsTheRecipientsErrorNotAQuote) {
  DispatchWorkspace ws;
  ASSERT_EQ(ws.send().status, 200);
  licence_standin().move_job(
      101, {{"status", "Accepted"},
            {"quote", {{"unit_cost_minor", std::numeric_limits<int64_t>::max()}}}});
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "0 0 0 0 1 0");
  EXPECT_EQ(ws.recipient_state(),
            "accepted|The licence service answered unexpectedly (service job 101 quotes beyond "
            "1000000000000000 minor units, a piece or for the packet's pieces) — the quote is "
            "not stored until the service sends one within that");
  EXPECT_EQ(ws.count("SELECT count(*) FROM rfq_quotes"), 0);
  EXPECT_EQ(ws.text("SELECT COALESCE(quote_synced_at, '-') FROM job_sync_state"), "-");

  licence_standin().move_job(101, {{"quote", {{"unit_cost_minor", 45000}}}});
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "0 0 0 0 0 1");
  EXPECT_EQ(ws.recipient_state(), "accepted|-");
  EXPECT_EQ(ws.text("SELECT unit_cost_minor || '|' || total_cost_minor FROM rfq_quotes"),
            "45000|5400000");
}

// The three paths that used to leave the recipient queued beside a failed
// row, and a retried service refusal: four attempts keep both waiting with a
// "will retry" text, the fifth fails both, counts the row and says so.
TEST(OutboxSender, TheFifthAttemptFailsTheRowAndItsRecipientAndIsCounted) {
  struct Case {
    const char* name;
    std::string endpoint;
    Json step;
    std::string pending_text;  // its beginning
    std::string last_text;
    std::string recipient;  // after the fifth
  } cases[] = {
      {"create unreachable",
       "create",
       {{"drop", true}},
       "The licence service could not be reached — the send stays queued and will retry.",
       "The licence service could not be reached in 5 attempts — the send has stopped; send the "
       "packet to this vendor again to retry.",
       "failed"},
      {"upload unreachable",
       "upload",
       {{"drop", true}},
       "The licence service could not be reached while sending the pack file — the send stays "
       "queued and will retry.",
       "The licence service could not be reached while sending the pack file in 5 attempts — the "
       "send has stopped; send the packet to this vendor again to retry.",
       "failed"},
      {"create answered 500",
       "create",
       {{"status", 500}, {"body", "<html>oops</html>"}},
       "licence service error",
       "licence service error",
       "failed"},
      {"upload unreadable",
       "upload",
       {{"status", 200}, {"body", "{}"}},
       "The licence service answered unexpectedly (unparseable success body: missing field "
       "`job`) — the send stays queued and will retry.",
       "The licence service answered unexpectedly (unparseable success body: missing field "
       "`job`) in 5 attempts — the send has stopped; send the packet to this vendor again to "
       "retry.",
       "failed"},
      {"confirmation refused", "", Json(),
       "validation error: Rupa Knit is \"exported\" — a live dispatch can only be confirmed",
       "validation error: Rupa Knit is \"exported\" — a live dispatch can only be confirmed",
       "exported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchWorkspace ws;
    ws.core().service = nullptr;  // queue it without a first attempt
    ASSERT_EQ(ws.send().status, 200);
    ws.core().service = licence_standin().transport();
    if (!c.endpoint.empty()) {
      licence_standin().script(c.endpoint, Json::array({c.step, c.step, c.step, c.step, c.step}));
    } else {
      ws.db().execute("UPDATE rfq_recipients SET status = 'exported'");
    }
    for (int attempt = 1; attempt <= 4; ++attempt) {
      Json summary = ws.sync().body["dispatch"];
      EXPECT_EQ(counts_of(summary), "1 0 0 1 0 0") << attempt;
    }
    std::string row = ws.outbox();
    EXPECT_EQ(row.rfind("queued|4|" + c.pending_text, 0) == 0 ||
                  row.rfind("sending|4|" + c.pending_text, 0) == 0,
              true)
        << row;
    EXPECT_EQ(ws.recipient_state().rfind(c.endpoint.empty() ? "exported|" : "queued|-", 0), 0u);

    Json fifth = ws.sync().body["dispatch"];
    EXPECT_EQ(counts_of(fifth), "1 0 1 0 0 0");
    row = ws.outbox();
    EXPECT_EQ(row.find("failed|5|" + c.last_text), 0u) << row;
    EXPECT_EQ(row.find("will retry"), std::string::npos) << row;
    std::string recipient = ws.recipient_state();
    EXPECT_EQ(recipient.rfind(c.recipient + "|", 0), 0u) << recipient;
    if (c.recipient == "failed") {
      EXPECT_EQ(recipient, "failed|" + row.substr(9, row.rfind('|') - 9));
      EXPECT_EQ(ws.events("dispatch_failed"), 1);
    }
    // A failed row is left alone by later runs.
    EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "0 0 0 0 0 0");
  }
}

TEST(OutboxSender, TerminalAndWaitingAnswers) {
  struct Case {
    const char* name;
    std::string endpoint;
    Json step;
    std::string counts;
    std::string row;  // state|attempts|last_error
    std::string recipient;
  } cases[] = {
      {"vendor no longer approved",
       "create",
       {{"status", 403}, {"json", {{"error", "vendor_not_approved"}, {"message", "no"}}}},
       "1 0 1 0 0 0",
       "failed|1|The service no longer lists this vendor as approved — the send is blocked.|-",
       "failed|The service no longer lists this vendor as approved — the send is blocked."},
      {"vendor unknown to the service",
       "create",
       {{"status", 404}, {"json", {{"error", "vendor_not_found"}, {"message", "no vendor 11"}}}},
       "1 0 1 0 0 0",
       "failed|1|no vendor 11|-",
       "failed|no vendor 11"},
      {"no dispatch route yet",
       "create",
       {{"status", 404}, {"json", {{"error", "not_found"}, {"message", "?"}}}},
       "1 0 0 1 0 0",
       "queued|0|The licence service does not have the dispatch bridge yet — this send stays "
       "queued.|-",
       "queued|-"},
      {"upload refused as a conflict",
       "upload",
       {{"status", 409}, {"json", {{"error", "pack_locked"}, {"message", "pack file locked"}}}},
       "1 0 1 0 0 0",
       "failed|1|pack file locked|101",
       "failed|pack file locked"},
      {"a 403 with another code is retried",
       "create",
       {{"status", 403}, {"json", {{"error", "licence_revoked"}, {"message", "revoked"}}}},
       "1 0 0 1 0 0",
       "queued|1|revoked|-",
       "queued|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchWorkspace ws;
    licence_standin().script(c.endpoint, Json::array({c.step}));
    ApiReply sent = ws.send();
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    EXPECT_EQ(counts_of(sent.body["dispatch"]), c.counts);
    EXPECT_EQ(ws.outbox(), c.row);
    EXPECT_EQ(ws.recipient_state(), c.recipient);
  }
}

TEST(OutboxSender, ThePdfMustStillBeTheQueuedOne) {
  DispatchWorkspace ws;
  ws.core().service = nullptr;
  ASSERT_EQ(ws.send().status, 200);
  ws.core().service = licence_standin().transport();
  std::ofstream(ws.dir() / "exports" / "p.pdf", std::ios::binary) << "%PDF-1.7 another";
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "1 0 1 0 0 0");
  EXPECT_EQ(ws.recipient_state(),
            "failed|The exported packet PDF on this PC does not match the file queued for "
            "dispatch — export the packet PDF again, then retry the send.");
  // The job was created first and stays on the row for a later send.
  EXPECT_EQ(ws.outbox().substr(ws.outbox().rfind('|')), "|101");
  EXPECT_TRUE(licence_standin().requests_to("/api/licence/jobs/101/pack-file").empty());

  // A stored path outside the workspace folder is never read.
  DispatchWorkspace outside;
  outside.db().execute("UPDATE assets SET path = '/etc/hostname'");
  EXPECT_EQ(counts_of(outside.send().body["dispatch"]), "1 0 1 0 0 0");
  EXPECT_EQ(outside.recipient_state(),
            "failed|The exported packet PDF is missing on this PC — export the packet PDF again, "
            "then retry the send.");
}

// Only the exported packet PDF is ever uploaded: a crafted asset row naming
// another file of the workspace (the database, a safety copy's database, a
// file of the exports folder that is no PDF, a PDF outside that folder), an
// asset of another kind or a path outside fails the row with the missing-PDF
// words, its hash made to match or left out, and the service receives no pack
// file. The fixture's own packet PDF still goes.
TEST(OutboxSender, OnlyAnExportedPacketPdfInTheExportsFolderIsUploaded) {
  const std::string missing =
      "The exported packet PDF is missing on this PC — export the packet PDF again, then retry "
      "the send.";
  testing::TempDir outside;
  // What a case writes at its path first: nothing (the live database), a
  // copy of the database, the given bytes, or a link to a file of them
  // outside the workspace.
  enum class Put { Nothing, DatabaseCopy, Bytes, LinkToBytes };
  struct Case {
    const char* what;
    std::string path;  // the asset row's
    Put put;
    std::string bytes;
    const char* kind;
  };
  const std::string pdf = DispatchWorkspace::kPdf;
  const std::string safety = "backups/safety-20270110-101500/";
  const Case cases[] = {
      {"the workspace database", "loomaris.db", Put::Nothing, "", "rfq_pdf"},
      {"the database reached through the exports folder", "exports/../loomaris.db", Put::Nothing,
       "", "rfq_pdf"},
      {"a safety copy's database", safety + "loomaris.db", Put::DatabaseCopy, "", "rfq_pdf"},
      {"a database copy named as a PDF", "exports/copy.pdf", Put::DatabaseCopy, "", "rfq_pdf"},
      {"a file of the exports folder that is no PDF", "exports/notes.txt", Put::Bytes,
       "name,sha\np.pdf,1\n", "rfq_pdf"},
      {"a PDF outside the exports folder", safety + "files/p.pdf", Put::Bytes, pdf, "rfq_pdf"},
      {"a path outside the workspace", (outside.path() / "p.pdf").string(), Put::Bytes, pdf,
       "rfq_pdf"},
      {"an asset of another kind", "exports/p.pdf", Put::Bytes, pdf, "reference"},
      {"a link in the exports folder to a PDF elsewhere", "exports/link.pdf", Put::LinkToBytes, pdf,
       "rfq_pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DispatchWorkspace ws;
    const std::filesystem::path file = std::filesystem::path(c.path).is_absolute()
                                           ? std::filesystem::path(c.path)
                                           : ws.dir() / c.path;
    std::optional<std::string> sha;  // the live database changes as the send runs: no hash
    if (c.put != Put::Nothing) {
      std::string bytes = c.bytes;
      if (c.put == Put::DatabaseCopy) {
        std::ifstream in(ws.dir() / "loomaris.db", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      std::filesystem::create_directories(file.parent_path());
      if (c.put == Put::LinkToBytes) {
        const std::filesystem::path target = outside.path() / "linked.pdf";
        std::ofstream(target, std::ios::binary) << bytes;
        std::filesystem::create_symlink(target, file);
      } else {
        std::ofstream(file, std::ios::binary) << bytes;
      }
      sha = sha256_hex(bytes);
    }
    ws.db().execute("UPDATE assets SET path = ?1, kind = ?2, sha256 = ?3", c.path, c.kind, sha);
    EXPECT_EQ(counts_of(ws.send().body["dispatch"]), "1 0 1 0 0 0");
    EXPECT_EQ(ws.outbox(), "failed|1|" + missing + "|101");
    EXPECT_EQ(ws.recipient_state(), "failed|" + missing);
    EXPECT_TRUE(licence_standin().requests_to("/api/licence/jobs/101/pack-file").empty());
  }
  // The packet's own PDF goes as before.
  DispatchWorkspace ws;
  EXPECT_EQ(counts_of(ws.send().body["dispatch"]), "1 1 0 0 0 0");
  auto uploaded = licence_standin().requests_to("/api/licence/jobs/101/pack-file");
  ASSERT_EQ(uploaded.size(), 1u);
  EXPECT_EQ(uploaded[0]["sha256"], sha256_hex(DispatchWorkspace::kPdf));
}

// Only the row's own packet PDF goes, and only as it was queued. A row made
// to name a real invoice of the workspace (through an asset row of the
// packet kind, as a crafted backup brings it), another packet's exported PDF
// with that PDF's own hash, or its own packet's PDF with no hash fails with
// the missing-PDF words, and the service receives no pack file; the row as
// it was queued sends its packet's PDF.
TEST(OutboxSender, OnlyTheRowsOwnPacketPdfAsItWasQueuedIsUploaded) {
  const std::string missing =
      "The exported packet PDF is missing on this PC — export the packet PDF again, then retry "
      "the send.";
  enum class Named { Invoice, OtherPacketsPdf, OwnPdf };
  enum class Hash { Left, Null, Absent, True };
  struct Case {
    const char* what;
    Named named;
    std::optional<std::string> owner_type;  // the invoice's crafted asset row's
    Hash hash;
  };
  const Case cases[] = {
      {"the invoice through an asset row of this packet, no hash", Named::Invoice, "rfq_packet",
       Hash::Absent},
      {"the invoice through an asset row of no packet, its hash", Named::Invoice, std::nullopt,
       Hash::True},
      {"another packet's PDF with its hash", Named::OtherPacketsPdf, {}, Hash::True},
      {"the packet's own PDF with no hash", Named::OwnPdf, {}, Hash::Absent},
      {"the packet's own PDF with a null hash", Named::OwnPdf, {}, Hash::Null},
      {"the row as it was queued", Named::OwnPdf, {}, Hash::Left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DispatchWorkspace ws;
    // A real invoice of the workspace, with the customer's name and phone.
    ws.db().execute("UPDATE styles SET target_price = 2500 WHERE id = 1");
    ApiReply order = ws.call("POST", "/api/v1/sales/orders",
                             Json{{"customer_name", "Ayesha Rahman"},
                                  {"customer_phone", "01711-000007"},
                                  {"channel", "facebook"},
                                  {"lines", Json::array({{{"style_id", 1},
                                                          {"colourway", "Navy"},
                                                          {"size_unspecified", true},
                                                          {"qty", 1}}})}});
    ASSERT_EQ(order.status, 201) << order.body.dump();
    const int64_t order_id = order.body["sales_order"]["id"];
    ASSERT_EQ(
        ws.call("GET", "/api/v1/sales/orders/" + std::to_string(order_id) + "/invoice").status,
        200);
    const std::string invoice_path = "exports/Invoice-SO-" + std::to_string(order_id) + ".pdf";
    const std::string invoice = testing::run_command(
        "pdftotext " + testing::shell_quote((ws.dir() / invoice_path).string()) + " -");
    ASSERT_NE(invoice.find("01711-000007"), std::string::npos) << invoice;
    std::ifstream invoice_file(ws.dir() / invoice_path, std::ios::binary);
    const std::string invoice_bytes(std::istreambuf_iterator<char>(invoice_file), {});
    // Another packet of the pack, with its own exported PDF.
    const int64_t other = ws.packet(
        ws.db().query_int64("SELECT version_id FROM rfq_packets WHERE id = ?1", ws.packet_id),
        "PJ-01-RFQ-2");
    const std::string other_pdf = "%PDF-1.7 another packet";
    std::ofstream(ws.dir() / "exports" / "q.pdf", std::ios::binary) << other_pdf;
    ws.db().execute(
        "INSERT INTO assets (kind, owner_type, owner_id, path, original_name, mime, bytes, "
        "sha256) VALUES ('rfq_pdf', 'rfq_packet', ?1, 'exports/q.pdf', 'q.pdf', "
        "'application/pdf', 23, ?2)",
        other, sha256_hex(other_pdf));
    const int64_t other_asset = ws.db().last_insert_rowid();

    // Queued while the service is away, then made to name what the case names.
    ws.core().service = nullptr;
    ASSERT_EQ(ws.send().status, 200);
    ws.core().service = licence_standin().transport();
    int64_t asset =
        ws.db().query_int64("SELECT pdf_asset_id FROM rfq_packets WHERE id = ?1", ws.packet_id);
    std::string sha = sha256_hex(DispatchWorkspace::kPdf);
    if (c.named == Named::Invoice) {
      ws.db().execute(
          "INSERT INTO assets (kind, owner_type, owner_id, path, original_name, mime) VALUES "
          "('rfq_pdf', ?1, ?2, ?3, 'p.pdf', 'application/pdf')",
          c.owner_type, c.owner_type ? std::optional<int64_t>(ws.packet_id) : std::nullopt,
          invoice_path);
      asset = ws.db().last_insert_rowid();
      sha = sha256_hex(invoice_bytes);
    } else if (c.named == Named::OtherPacketsPdf) {
      asset = other_asset;
      sha = sha256_hex(other_pdf);
    }
    if (c.hash != Hash::Left) {
      ws.db().execute(
          "UPDATE dispatch_outbox SET payload_json = json_set(payload_json, '$.pack_asset_id', ?1)",
          asset);
    }
    if (c.hash == Hash::Absent) {
      ws.db().execute(
          "UPDATE dispatch_outbox SET payload_json = json_remove(payload_json, '$.pack_sha256')");
    } else if (c.hash == Hash::Null) {
      ws.db().execute(
          "UPDATE dispatch_outbox SET payload_json = json_set(payload_json, '$.pack_sha256', "
          "json('null'))");
    } else if (c.hash == Hash::True) {
      ws.db().execute(
          "UPDATE dispatch_outbox SET payload_json = json_set(payload_json, '$.pack_sha256', ?1)",
          sha);
    }

    const std::string counts = counts_of(ws.sync().body["dispatch"]);
    auto uploaded = licence_standin().requests_to("/api/licence/jobs/101/pack-file");
    if (c.hash == Hash::Left) {
      EXPECT_EQ(counts, "1 1 0 0 0 0");
      ASSERT_EQ(uploaded.size(), 1u);
      EXPECT_EQ(uploaded[0]["sha256"], sha256_hex(DispatchWorkspace::kPdf));
      continue;
    }
    EXPECT_EQ(counts, "1 0 1 0 0 0");
    EXPECT_EQ(ws.outbox(), "failed|1|" + missing + "|101");
    EXPECT_EQ(ws.recipient_state(), "failed|" + missing);
    EXPECT_TRUE(uploaded.empty());
  }
}

TEST(OutboxSender, ARowWithFailedAttemptsWaitsOutItsBackoff) {
  EXPECT_EQ(dispatch::retry_wait({60s, 900s}, 1), 60s);
  EXPECT_EQ(dispatch::retry_wait({60s, 900s}, 4), 480s);
  EXPECT_EQ(dispatch::retry_wait({60s, 900s}, 9), 900s);

  DispatchWorkspace ws;
  licence_standin().script("create", Json::array({{{"drop", true}}}));
  EXPECT_EQ(counts_of(ws.send().body["dispatch"]), "1 0 0 1 0 0");
  dispatch::set_dispatch_retry_backoff({60s, 900s});
  // Not due yet: the run leaves the row alone and the service hears nothing of it.
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "0 0 0 1 0 0");
  auto creations = [] {
    size_t n = 0;
    for (const Json& r : licence_standin().requests_to("/api/licence/jobs")) {
      n += r["method"] == "POST" ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(creations(), 1u);
  // A minute later it is due.
  ws.db().execute("UPDATE dispatch_outbox SET updated_at = datetime('now', '-61 seconds')");
  EXPECT_EQ(counts_of(ws.sync().body["dispatch"]), "1 1 0 0 0 0");
  EXPECT_EQ(creations(), 2u);
  dispatch::set_dispatch_retry_backoff({0s, 0s});
}

TEST(OutboxSender, WithoutAConnectionNothingMoves) {
  DispatchWorkspace ws;
  ws.core().service = nullptr;
  ApiReply sent = ws.send();
  EXPECT_EQ(counts_of(sent.body["dispatch"]), "0 0 0 1 0 0");
  EXPECT_EQ(sent.body["dispatch"]["note"],
            "This build has no licence-service connection — sends stay queued.");
  EXPECT_EQ(ws.outbox(), "queued|0|-|-");
  EXPECT_EQ(ws.recipient_state(), "queued|-");
}

TEST(OutboxSender, TheInterfaceAnswersWhileTheServiceStalls) {
  DispatchWorkspace ws;
  licence_standin().script("create", Json::array({{{"stall_ms", 1500}}}));
  auto start = std::chrono::steady_clock::now();
  std::future<ApiReply> sending = std::async(std::launch::async, [&] { return ws.send(); });
  std::this_thread::sleep_for(200ms);
  ApiReply outbox = ws.call("GET", "/api/v1/dispatch/outbox");
  ApiReply packet = ws.call("GET", "/api/v1/rfq-packets/1");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  EXPECT_EQ(outbox.status, 200);
  EXPECT_EQ(packet.status, 200);
  EXPECT_EQ(outbox.body["outbox"][0]["state"], "queued");
  EXPECT_EQ(sending.wait_for(0ms), std::future_status::timeout);
  ApiReply sent = sending.get();
  EXPECT_EQ(counts_of(sent.body["dispatch"]), "1 1 0 0 0 0");

  // Abandoned while the service was creating its job: the row stays abandoned,
  // keeps the job's id, and nothing is uploaded.
  DispatchWorkspace other;
  other.core().service = nullptr;
  ASSERT_EQ(other.send().status, 200);
  other.core().service = licence_standin().transport();
  licence_standin().script("create", Json::array({{{"stall_ms", 800}}}));
  std::future<ApiReply> syncing = std::async(std::launch::async, [&] { return other.sync(); });
  std::this_thread::sleep_for(200ms);
  ApiReply abandoned =
      other.call("POST", "/api/v1/dispatch/outbox/1/abandon", Json{{"actor_id", 1}});
  EXPECT_EQ(abandoned.status, 200) << abandoned.body.dump();
  EXPECT_EQ(counts_of(syncing.get().body["dispatch"]), "1 0 0 0 0 0");
  EXPECT_EQ(other.outbox(), "abandoned|0|-|101");
  EXPECT_EQ(other.recipient_state(), "draft|-");
  EXPECT_TRUE(licence_standin().requests_to("/api/licence/jobs/101/pack-file").empty());
}

}  // namespace
}  // namespace loomaris
